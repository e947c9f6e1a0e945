// xgrab: the pixels of one X window as a binary PPM, so that the end-to-end
// tests can read what a window shows. Also turns an image file into a PPM, and
// draws a text as the display's programs draw their labels, so that a test can tell
// which label a button shows.
//   xgrab WINDOW-ID OUT.ppm      (DISPLAY names the X server)
//   xgrab --image IN OUT.ppm
//   xgrab --text TEXT OUT.ppm    (black on white, in the display's default font)
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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
    if (argc == 4 && std::strcmp(argv[1], "--text") == 0) {
        // On the display: its settings choose the font and how glyphs are drawn.
        qputenv("QT_QPA_PLATFORM", "xcb");
        QGuiApplication app(argc, argv);
        const QString text = QString::fromUtf8(argv[2]);
        const QFontMetrics metrics(QGuiApplication::font());
        QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(QGuiApplication::font());
        painter.setPen(Qt::black);
        painter.drawText(4, 4 + metrics.ascent(), text);
        painter.end();
        return image.convertToFormat(QImage::Format_RGB888).save(QString::fromLocal8Bit(argv[3]), "PPM") ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: xgrab WINDOW-ID OUT.ppm | xgrab --image IN OUT.ppm | xgrab --text TEXT OUT.ppm\n");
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
