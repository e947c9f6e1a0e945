// A small skin written into a temporary folder: every editor's bitmaps in two
// plain colours (resting dark grey, lit red) and a knob strip of 101 frames
// whose frame i is coloured red = i, so a pot's picture tells its frame.
#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <initializer_list>

struct TinySkin {
    static constexpr int Width = 300, Height = 200, KnobSide = 20, Frames = 101;
    static QRgb resting() { return qRgb(40, 40, 40); }
    static QRgb lit() { return qRgb(200, 0, 0); }

    QTemporaryDir dir;

    // extraIni: more lines for qor.ini (sections of the editors).
    explicit TinySkin(int knobSpeed = 1, const QString& extraIni = QString(), bool writeBitmaps = true)
    {
        if (writeBitmaps) {
            for (const char* name : {"agc", "comp", "dees", "delay", "eq", "exp", "in", "reverb", "lim", "sub"}) {
                plain(resting()).save(dir.filePath(QString(name) + "0.bmp"), "BMP");
                plain(lit()).save(dir.filePath(QString(name) + "1.bmp"), "BMP");
            }
            QImage strip(KnobSide * Frames, KnobSide, QImage::Format_RGB32);
            for (int i = 0; i < Frames; ++i)
                for (int y = 0; y < KnobSide; ++y)
                    for (int x = 0; x < KnobSide; ++x)
                        strip.setPixel(i * KnobSide + x, y, qRgb(i, 100, 0));
            strip.save(dir.filePath("pot.bmp"), "BMP");
        }
        QFile f(iniPath());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&f);
        out << "[TLQForm]\r\npot_bmp=pot.bmp\r\npot_move_velocity=" << knobSpeed << "\r\n" << extraIni;
    }

    QString iniPath() const { return dir.filePath("qor.ini"); }

    static QImage plain(QRgb c)
    {
        QImage img(Width, Height, QImage::Format_RGB32);
        img.fill(c);
        return img;
    }
};
