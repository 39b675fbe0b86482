// The main dialog's icon in the notification area: one icon at a time, the still picture (182)
// with the product name as its tip, or while a scan runs one of the fourteen busy pictures
// (183 to 196) with the scan's status text. A left click on it asks for the dialog back; other
// clicks do nothing. Without a notification area the icon is kept as state only and never shown.
#pragma once

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>

class QSystemTrayIcon;

inline constexpr int32_t kTrayStillIcon = 182;
inline constexpr int32_t kTrayFirstBusyIcon = 183;
inline constexpr int32_t kTrayLastBusyIcon = 196;
// The tip holds 127 characters; longer texts are cut.
inline constexpr size_t kTrayTipLength = 127;

// The busy picture after the given one: 183 to 196 and round again.
int32_t NextTrayBusyIcon(int32_t icon);
// The tip as the notification area takes it.
std::u16string TrayTipText(const std::u16string& text);

class CMainTray final : public QObject {
    Q_OBJECT

public:
    explicit CMainTray(QObject* parent = nullptr);
    ~CMainTray() override;
    Q_DISABLE_COPY_MOVE(CMainTray)

    // The still picture with the tip; adding an icon already there sets both again.
    void AddTrayIcon(const std::u16string& tip);
    // The picture of m_nTrayIcon with the tip; nothing while no icon is there.
    void UpdateTrayIcon(const std::u16string& tip);
    void RemoveTrayIcon();

    bool IsAdded() const { return m_bAdded; }
    // True when the icon is on a notification area (there is one and the icon is added).
    bool IsShownOnDesktop() const;
    // Whether the desktop has a notification area to show the icon on. Many desktops have
    // none; a window sent to the background there must stay reachable.
    static bool HasNotificationArea();
    // Tests take the desktop as having a notification area or not; nullopt asks the desktop.
    static void AssumeNotificationArea(std::optional<bool> present);
    const std::u16string& Tip() const { return m_strTip; }

    int32_t m_nTrayIcon = kTrayStillIcon;

signals:
    // A left click on the icon.
    void Clicked();

private:
    void ShowPicture();

    QSystemTrayIcon* m_icon = nullptr; // made on the first add, only when there is a notification area
    bool m_bAdded = false;
    std::u16string m_strTip;
};
