// mkskin: draws the default skin of the remote panel (all bitmaps and qor.ini)
// into the folder given on the command line.
#include "EditorArt.h"
#include "IniOut.h"
#include "Knob.h"
#include "MainArt.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>

#include <cstdio>

namespace {

bool saveBmp(const QDir& dir, const QString& name, const QImage& img)
{
    QSaveFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || !img.save(&f, "BMP") || !f.commit()) {
        std::fprintf(stderr, "mkskin: cannot write %s\n", qPrintable(dir.filePath(name)));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application; no display is needed to draw into images.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkskin OUTPUT_FOLDER\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "mkskin: cannot create %s\n", argv[1]);
        return 1;
    }

    using namespace mkskin;
    bool ok = true;
    mkskin::IniOut ini;
    ini.comment(QStringLiteral("QOR digital remote panel: default skin, drawn by mkskin."));
    ini.comment(QStringLiteral("Rectangles are x1,y1,x2,y2 with both corners inside; points are x,y."));

    const MainLayout main = mainLayout();
    ok &= saveBmp(dir, "main0.bmp", mainBitmap(main, MainState::Resting));
    ok &= saveBmp(dir, "main1.bmp", mainBitmap(main, MainState::Lit));
    ok &= saveBmp(dir, "main2.bmp", mainBitmap(main, MainState::Inactive));
    ok &= saveBmp(dir, "pot.bmp", knobStrip());
    ok &= saveBmp(dir, "blue.b", blueHand());
    writeMainSections(ini, main);

    for (const EditorArt& e : editorArts()) {
        ok &= saveBmp(dir, e.shortName + "0.bmp", editorBitmap(e, false));
        ok &= saveBmp(dir, e.shortName + "1.bmp", editorBitmap(e, true));
        writeEditorSection(ini, e);
    }

    QSaveFile f(dir.filePath(QStringLiteral("qor.ini")));
    if (!f.open(QIODevice::WriteOnly) || f.write(ini.bytes()) < 0 || !f.commit()) {
        std::fprintf(stderr, "mkskin: cannot write qor.ini\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
