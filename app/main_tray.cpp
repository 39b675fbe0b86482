/*
 * Keeps the tray icon's state in m_bAdded, m_nTrayIcon and m_strTip, and mirrors it onto a
 * QSystemTrayIcon only when one could be made. AddTrayIcon resets the state to the still picture
 * and makes the icon on the first add; UpdateTrayIcon shows whatever picture the caller has put in
 * m_nTrayIcon; ShowPicture pushes picture and tip to the icon. Removing only hides the icon, so a
 * later add shows it again.
 */
#include "app/main_tray.h"

#include "controls/resource_images.h"

#include <QSystemTrayIcon>

int32_t NextTrayBusyIcon(int32_t icon)
{
    const int32_t next = icon + 1;
    // Anything outside the busy range starts it again: 196 gives 197, past the last, so 183; the
    // still picture 182 gives 183.
    return next > kTrayLastBusyIcon || next < kTrayFirstBusyIcon ? kTrayFirstBusyIcon : next;
}

std::u16string TrayTipText(const std::u16string& text)
{
    // A 200-character status text shows as its first 127 characters.
    return text.size() > kTrayTipLength ? text.substr(0, kTrayTipLength) : text;
}

namespace {

// Empty until a test sets it; then the desktop is asked each time.
std::optional<bool> g_assumedNotificationArea;

} // namespace

CMainTray::CMainTray(QObject* parent) : QObject(parent) {}

bool CMainTray::HasNotificationArea()
{
    return g_assumedNotificationArea.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void CMainTray::AssumeNotificationArea(std::optional<bool> present)
{
    g_assumedNotificationArea = present;
}

CMainTray::~CMainTray()
{
    RemoveTrayIcon();
}

void CMainTray::AddTrayIcon(const std::u16string& tip)
{
    m_nTrayIcon = kTrayStillIcon;
    m_strTip = TrayTipText(tip);
    m_bAdded = true;
    // The icon is made only once, and only on a desktop with a notification area; otherwise the
    // add is kept as state alone.
    if (m_icon == nullptr && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon = new QSystemTrayIcon(this);
        connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // A plain click; the context-menu button and double-clicks do nothing.
            if (reason == QSystemTrayIcon::Trigger)
                emit Clicked();
        });
    }
    ShowPicture();
    if (m_icon != nullptr)
        m_icon->show();
}

void CMainTray::UpdateTrayIcon(const std::u16string& tip)
{
    if (!m_bAdded)
        return;
    m_strTip = TrayTipText(tip);
    ShowPicture();
}

void CMainTray::RemoveTrayIcon()
{
    // The icon object stays for the next add.
    m_bAdded = false;
    if (m_icon != nullptr)
        m_icon->hide();
}

bool CMainTray::IsShownOnDesktop() const
{
    return m_bAdded && m_icon != nullptr && m_icon->isVisible();
}

void CMainTray::ShowPicture()
{
    if (m_icon == nullptr)
        return;
    m_icon->setIcon(LoadIconResource(static_cast<uint32_t>(m_nTrayIcon), 16, 16));
    m_icon->setToolTip(QStringView(m_strTip).toString());
}
