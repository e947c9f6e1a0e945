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

// "main0.bmp" -> "main0@2x.bmp", "blue.b" -> "blue@2x.b": the name under which
// the panel looks for the picture drawn for high-density screens.
QString doubleName(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name + QStringLiteral("@2x") : name.left(dot) + QStringLiteral("@2x") + name.mid(dot);
}

// Every picture at 1x and, drawn again at twice the pixels, at 2x.
template <typename Draw>
bool saveBoth(const QDir& dir, const QString& name, Draw draw)
{
    const bool one = saveBmp(dir, name, draw(1));
    const bool two = saveBmp(dir, doubleName(name), draw(2));
    return one && two;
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
    ok &= saveBoth(dir, "main0.bmp", [&](int s) { return mainBitmap(main, MainState::Resting, s); });
    ok &= saveBoth(dir, "main1.bmp", [&](int s) { return mainBitmap(main, MainState::Lit, s); });
    ok &= saveBoth(dir, "main2.bmp", [&](int s) { return mainBitmap(main, MainState::Inactive, s); });
    ok &= saveBoth(dir, "pot.bmp", [](int s) { return knobStrip(s); });
    ok &= saveBoth(dir, "blue.b", [](int s) { return blueHand(s); });
    writeMainSections(ini, main);

    for (const EditorArt& e : editorArts()) {
        ok &= saveBoth(dir, e.shortName + "0.bmp", [&](int s) { return editorBitmap(e, false, s); });
        ok &= saveBoth(dir, e.shortName + "1.bmp", [&](int s) { return editorBitmap(e, true, s); });
        writeEditorSection(ini, e);
    }

    QSaveFile f(dir.filePath(QStringLiteral("qor.ini")));
    if (!f.open(QIODevice::WriteOnly) || f.write(ini.bytes()) < 0 || !f.commit()) {
        std::fprintf(stderr, "mkskin: cannot write qor.ini\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
