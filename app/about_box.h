// The About box: a fixed 500 x 270 face painted by the box itself (the background picture,
// the product name, the program's large icon, the version text and the copyright notice) with
// one "&Close" button. Enter does not close it; the button and Escape do.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRect>

#include <string>

class QPushButton;

// Where the box draws its parts in a client rectangle.
struct STR_ABOUT_LAYOUT {
    QRect Icon;      // 64 x 64, centred, its top at 120
    QRect Title;
    QRect Version;
    QRect Notice;    // the last 32 pixels
    QRect Close;     // 80 x 30 at the middle, its top at 192
};
STR_ABOUT_LAYOUT AboutBoxLayout(const QRect& client);

// "Version: " and the version, " * " and the edition mark when it is longer than one character,
// then a second line with the release season.
std::u16string AboutVersionText(const std::u16string& version, const std::u16string& editionMark,
                                const std::u16string& season);

class FormAbout final : public QDialog {
    Q_OBJECT

public:
    explicit FormAbout(QWidget* parent = nullptr);
    ~FormAbout() override;
    Q_DISABLE_COPY_MOVE(FormAbout)

    static constexpr int kWidth = 500;
    static constexpr int kHeight = 270;

    const std::u16string& VersionText() const { return m_strVersion; }
    const std::u16string& NoticeText() const { return m_strNotice; }
    QPushButton* CloseButton() const { return m_btnClose; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont m_fontTitle;
    QFont m_fontVersion;
    QFont m_fontNotice;
    QImage m_background;
    QColor m_crBackground;
    QPushButton* m_btnClose = nullptr;
    std::u16string m_strVersion;
    std::u16string m_strNotice;
    std::u16string m_strTitle;
    QIcon m_icon;
};
