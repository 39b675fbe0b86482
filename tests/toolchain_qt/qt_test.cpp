// Checks that Qt Widgets and the web engine work under the offscreen platform.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

TEST(ToolchainQt, WidgetsWindowOpensAndCloses)
{
    QMainWindow window;
    window.setWindowTitle("Parvex");
    // The window takes ownership of the label and deletes it with itself. close() returns true
    // because nothing refuses the close event, and it hides the window.
    window.setCentralWidget(new QLabel("ready"));
    window.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QString("Parvex"));
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST(ToolchainQt, WebEngineLoadsHtmlAndReturnsDomValue)
{
    QWebEngineView view;
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    // The 60000 ms single-shot timer also quits the loop, so a page that never loads ends the wait
    // with loaded still false.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    view.setHtml("<html><body><p id='x'>Duplicate</p></body></html>");
    loop.exec();
    ASSERT_TRUE(loaded);

    QString value;
    QEventLoop jsLoop;
    // runJavaScript is asynchronous. Its callback stores the element's textContent and quits a
    // second loop, bounded by the same 60000 ms timeout.
    view.page()->runJavaScript("document.getElementById('x').textContent", [&](const QVariant& v) {
        value = v.toString();
        jsLoop.quit();
    });
    QTimer::singleShot(60000, &jsLoop, &QEventLoop::quit);
    jsLoop.exec();
    EXPECT_EQ(value, QString("Duplicate"));
}
