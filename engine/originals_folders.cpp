/*
 * Saves a list of tree items to an XML record file as Name and FullPath attributes. Loading
 * appends only the paths the list does not hold yet, and FindOriginalsFolder finds an item by
 * path. Paths are matched without case: lowered on load, and compared without case when finding.
 */
#include "engine/originals_folders.h"

#include "system/xml_document.h"
#include "text/nocase.h"

#include <unordered_set>

namespace {

const char kFoldersRoot[] = "folders";
const char kFoldersContainer[] = "body";
const char kFolderElement[] = "folder";

} // namespace

bool SaveOriginalsFolders(const std::u16string& path, const std::vector<STR_TREE_ITEM>& folders)
{
    CXmlDocument document;
    CXmlElement container = document.NewRecordFile(kFoldersRoot, u"Folders", kFoldersContainer);
    for (const STR_TREE_ITEM& folder : folders) {
        CXmlElement element = container.AddChild(kFolderElement);
        // A failed attribute ends the save before anything is written, so the file on disk stays
        // as it was.
        if (!element.SetAttrib("Name", folder.Name.Raw()) || !element.SetAttrib("FullPath", folder.FullPath.Raw()))
            return false;
    }
    return document.Save(path);
}

bool LoadOriginalsFolders(const std::u16string& path, std::vector<STR_TREE_ITEM>& folders)
{
    CXmlDocument document;
    const bool wellFormed = document.LoadFile(path);
    const CXmlElement container = document.FindRecordContainer(kFoldersRoot, kFoldersContainer);
    // The folders already taken, by their path as FindOriginalsFolder compares it.
    std::unordered_set<std::u16string> taken;
    // Paths already in the list count as taken, so loading the same file twice adds nothing the
    // second time, and a path repeated in the file is added once.
    for (const STR_TREE_ITEM& folder : folders)
        taken.insert(ToLowerW(folder.FullPath.Raw()));
    for (const CXmlElement& element : container.FindChildren(kFolderElement)) {
        STR_TREE_ITEM folder;
        folder.Name = element.GetAttrib("Name");
        folder.FullPath = element.GetAttrib("FullPath");
        folder.FolderId = -1;
        folder.SubfolderCount = -1;
        folder.MessageCount = -1;
        folder.IsScannable = 1;
        folder.FolderKind = 0;
        if (taken.insert(ToLowerW(folder.FullPath.Raw())).second)
            folders.push_back(std::move(folder));
    }
    // Entries read from a damaged file stay appended even though the result is false.
    return wellFormed && container;
}

int32_t FindOriginalsFolder(const STR_TREE_ITEM& folder, const std::vector<STR_TREE_ITEM>& folders)
{
    for (size_t i = 0; i < folders.size(); ++i) {
        if (CompareNoCaseW(folders[i].FullPath.Raw(), folder.FullPath.Raw()) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}
