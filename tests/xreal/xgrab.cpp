// xgrab: the pixels of one X window as a binary PPM, so that the end-to-end
// tests can read what a window shows. Also turns an image file into a PPM.
// (Texts are not compared as drawn: the fonts differ between machines. The tests
// read a control's text from the program's widget map.)
//   xgrab WINDOW-ID OUT.ppm      (DISPLAY names the X server)
//   xgrab --image IN OUT.ppm
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--image") == 0) {
        // No display needed to convert a file.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QImage image(QString::fromLocal8Bit(argv[2]));
        if (image.isNull()) {
            std::fprintf(stderr, "xgrab: cannot read %s\n", argv[2]);
            return 1;
        }
        return image.convertToFormat(QImage::Format_RGB888).save(QString::fromLocal8Bit(argv[3]), "PPM") ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: xgrab WINDOW-ID OUT.ppm | xgrab --image IN OUT.ppm\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    bool ok = false;
    const WId id = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!ok || !screen) {
        std::fprintf(stderr, "xgrab: bad window id or no screen\n");
        return 2;
    }
    const QPixmap shot = screen->grabWindow(id);
    if (shot.isNull()) {
        std::fprintf(stderr, "xgrab: cannot grab window %s\n", argv[1]);
        return 1;
    }
    return shot.toImage().convertToFormat(QImage::Format_RGB888).save(QString::fromLocal8Bit(argv[2]), "PPM") ? 0 : 1;
}
