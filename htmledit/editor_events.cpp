// The editor's event hook-up: function objects in the document's event properties while
// editing, the window's scroll handler while viewing, the ready-state handler of the loaded
// document. A property holds one function object; putting another (or null) drops the old one.
#include "htmledit/html_editor.h"

#include <iterator>

namespace {

struct DocumentHandler {
    const char16_t* property;
    EditorFunctionObject::Handler handler;
};

// The order in which editing attaches them.
const DocumentHandler kEditingHandlers[] = {
    {u"onkeyup", &HtmlEditor::OnEditorKeyUp},
    {u"onkeydown", &HtmlEditor::OnEditorKeyDown},
    {u"onmouseover", &HtmlEditor::OnEditorMouseOver},
    {u"onmousemove", &HtmlEditor::OnEditorMouseMove},
    {u"onmouseout", &HtmlEditor::OnEditorMouseOut},
    {u"onclick", &HtmlEditor::OnEditorClick},
    {u"onmousedown", &HtmlEditor::OnEditorMouseDown},
    {u"onmouseup", &HtmlEditor::OnEditorMouseUp},
    {u"ondragstart", &HtmlEditor::OnEditorDragStart},
    {u"ondblclick", &HtmlEditor::OnEditorDoubleClick},
    {u"ondrop", &HtmlEditor::OnEditorDrop},
    {u"ondragend", &HtmlEditor::OnEditorDragEnd},
};

// The order in which viewing detaches them.
const char16_t* const kDetachOrder[] = {u"onkeydown",   u"onkeyup",   u"onmouseover", u"onmousemove",
                                        u"onmouseout",  u"onclick",   u"onmousedown", u"onmouseup",
                                        u"ondragstart", u"ondblclick", u"ondrop",     u"ondragend"};

} // namespace

EditorFunctionObjectPtr HtmlEditor::MakeFunctionObject(EditorFunctionObject::Handler handler, int id)
{
    return std::make_shared<EditorFunctionObject>(m_self, handler, id);
}

void HtmlEditor::PutDocumentEvent(const std::u16string& name, const EditorFunctionObjectPtr& object)
{
    auto found = m_documentEvents.find(name);
    if (found != m_documentEvents.end()) {
        m_view->Events().DetachEvent(found->second.handlerId);
        m_documentEvents.erase(found);
    }
    if (!object || !m_document || name.size() < 3)
        return;
    const HtmlElementPtr root = m_document->DocumentElement();
    EventSlot slot;
    slot.object = object;
    // The handler is held by the event target only as long as the property holds it.
    slot.handlerId = m_view->Events().AttachEvent(root, name.substr(2), [object](HtmlEvent& event) {
        object->Invoke(0, event);
    });
    m_documentEvents[name] = std::move(slot);
}

EditorFunctionObjectPtr HtmlEditor::GetDocumentEvent(const std::u16string& name) const
{
    const auto found = m_documentEvents.find(name);
    return found != m_documentEvents.end() ? found->second.object : nullptr;
}

void HtmlEditor::AttachDocumentEvents()
{
    if (m_documentEventsHooked == 1 || !m_document)
        return;
    for (const DocumentHandler& entry : kEditingHandlers)
        PutDocumentEvent(entry.property, MakeFunctionObject(entry.handler));
    m_documentEventsHooked = 1;
}

void HtmlEditor::DetachDocumentEvents()
{
    if (m_documentEventsHooked == 0 || !m_document)
        return;
    for (const char16_t* property : kDetachOrder)
        PutDocumentEvent(property, nullptr);
    m_documentEventsHooked = 0;
}

HRESULT HtmlEditor::AttachReadyStateHandler()
{
    if (!GetHtmlDocument())
        return E_FAIL;
    m_onReadyStateChange = MakeFunctionObject(&HtmlEditor::OnEditorReadyStateChange);
    return S_OK;
}

void HtmlEditor::DetachReadyStateHandler()
{
    m_onReadyStateChange.reset();
}

void HtmlEditor::AttachScrollEvent()
{
    if (m_scrollEventHooked == 1 || m_window == nullptr)
        return;
    m_windowOnScroll = MakeFunctionObject(&HtmlEditor::OnDocumentScroll);
    m_scrollEventHooked = 1;
}

void HtmlEditor::DetachScrollEvent()
{
    if (m_scrollEventHooked == 0 || m_window == nullptr)
        return;
    m_windowOnScroll.reset();
    m_scrollEventHooked = 0;
}

void HtmlEditor::SetOffscreenBuffering(std::int16_t value)
{
    if (m_window == nullptr)
        return;
    m_offscreenBuffering = value != 0;
}

void HtmlEditor::OnDocumentScroll(int /*id*/, HtmlEvent& /*event*/)
{
    ++m_scrollNotices;
}

void HtmlEditor::OnEditorDrop(int /*id*/, HtmlEvent& /*event*/)
{
    if (m_dragUndoOpen == 0)
        return;
    m_dragUndoOpen = 0;
    if (m_markupServices)
        HtmlMarkupServices::EndUndoUnit(m_markupServices);
    m_modified = 1;
}

void HtmlEditor::OnEditorDragEnd(int id, HtmlEvent& event)
{
    // A drag that ends without a drop here (dropped elsewhere or cancelled) closes it too.
    OnEditorDrop(id, event);
}

void HtmlEditor::FireReadyStateChange()
{
    HtmlEvent event;
    event.type = u"readystatechange";
    if (const EditorFunctionObjectPtr handler = m_onReadyStateChange)
        handler->Invoke(0, event);
}

void HtmlEditor::FireWindowScroll()
{
    HtmlEvent event;
    event.type = u"scroll";
    if (const EditorFunctionObjectPtr handler = m_windowOnScroll)
        handler->Invoke(0, event);
}

void HtmlEditor::AttachReadOnlyGuard()
{
    if (!m_readOnlyGuard.empty() || !m_document)
        return;
    const HtmlElementPtr root = m_document->DocumentElement();
    const EditorFunctionObjectPtr guard = MakeFunctionObject(&HtmlEditor::OnReadOnlyKey);
    for (const char16_t* type : {u"keydown", u"keypress"}) {
        m_readOnlyGuard.push_back(
            m_view->Events().AttachEvent(root, type, [guard](HtmlEvent& event) { guard->Invoke(0, event); }));
    }
}

void HtmlEditor::OnReadOnlyKey(int /*id*/, HtmlEvent& event)
{
    if (IsEditable())
        return;
    // A document that is not editable takes no typing, no deletion and no line split, with
    // any modifier; the keys that only move the caret or the selection still work.
    if (event.type == u"keypress" || event.keyCode == VkBack || event.keyCode == VkDelete || event.keyCode == VkEnter)
        event.returnValue = false;
}
