// The program's entry point.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Parvex");
    QMainWindow window;
    window.setWindowTitle("Parvex");
    window.resize(800, 560);
    window.show();
    return QApplication::exec();
}
