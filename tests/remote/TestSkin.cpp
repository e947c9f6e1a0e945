/*
 * Writes a complete test skin into `dir`: a `qor.ini` and the flat-coloured BMP files it names.
 * The ini text starts from an ordered list of default keys. Entries from `set` then replace
 * matching keys or are appended, and empty values are dropped. The keys are grouped by section,
 * with sections in the order first met, and written as Latin-1 with LF or CRLF line ends. Each
 * bitmap is written unless its file name is in `skip`, as either an 8-bit indexed or a 24-bit BMP.
 */
#include "TestSkin.h"

#include <QFile>
#include <QPainter>
#include <QStringList>

#include <vector>

namespace testskin {

namespace {

// Formats a QRect as inclusive corners "left,top,right,bottom", the form the skin uses, so
// QRect(10, 20, 50, 60) becomes "10,20,59,79" and the header's layout helpers and the ini describe
// the same pixels.
QString r(const QRect& q)
{
    return QString("%1,%2,%3,%4").arg(q.left()).arg(q.top()).arg(q.right()).arg(q.bottom());
}

// Converting first lets tests cover both palette (Format_Indexed8) and 24-bit (Format_RGB888) BMPs
// from the same RGB32 source.
void save(const QImage& img, const QString& path, bool indexed)
{
    QImage out = img.convertToFormat(indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    out.save(path, "BMP");
}

} // namespace

void write(const QString& dir, const QMap<QString, QString>& set, const QStringList& skip, bool crlf, bool indexed)
{
    // A vector rather than a map keeps this key order in the written file, and it fixes the order
    // in which sections first appear.
    std::vector<std::pair<QString, QString>> keys = {
        {"TLQForm/version", "1.2"},
        {"TLQForm/bmp_unselect", "main0.bmp"},
        {"TLQForm/bmp_select", "main1.bmp"},
        {"TLQForm/bmp_inactive", "main2.bmp"},
        {"TLQForm/pot_bmp", "pot.bmp"},
        {"TLQForm/pot_move_velocity", "1"},
        {"TLQForm/position", "0,0"},
        {"BlueHand/bmp", "blue.bmp"},
        {"BlueHand/x", "40"},
    };
    for (int i = 0; i < 14; ++i)
        keys.push_back({QString("Device%1/xy").arg(i), r(device(i))});
    keys.push_back({"OnOff/xy", "0,0,49,15"});
    keys.push_back({"EditButton/xy", "0,16,49,45"});
    keys.push_back({"ExitButton/xy", r(exitButton())});
    keys.push_back({"InfoButton/xy", "690,2,730,17"});
    keys.push_back({"HelpButton/xy", "640,2,680,17"});
    keys.push_back({"LoadQORButton/xy", "300,350,340,365"});
    keys.push_back({"SaveQORButton/xy", "350,350,390,365"});
    keys.push_back({"LoadDiskButton/xy", "400,350,440,365"});
    keys.push_back({"SaveDiskButton/xy", "450,350,490,365"});
    keys.push_back({"SaveCardButton/xy", "500,350,540,365"});
    keys.push_back({"PresetText/position", "2,0"});
    keys.push_back({"PresetText/font", "Sans"});
    keys.push_back({"PresetText/size", "8"});
    for (int i = 0; i < 20; ++i)
        keys.push_back({QString("Preset%1/xy").arg(i), r(presetRow(i))});
    keys.push_back({"TLQForm/xy", "10,20,764,79"});
    keys.push_back({"Waitbar/xy", "300,90,600,97"});
    keys.push_back({"NameEdit/xy", "300,110,490,126"});
    keys.push_back({"NameEditButton/xy", r(nameEditButton())});
    keys.push_back({"CopyButton/xy", r(copyButton())});
    keys.push_back({"PasteButton/xy", r(pasteButton())});
    keys.push_back({"PasteButton/xyu", "600,300"});
    keys.push_back({"HolderNameEdit/xy", "300,130,490,146"});
    keys.push_back({"Scrollbar/up", r(scrollUp())});
    keys.push_back({"Scrollbar/down", r(scrollDown())});
    keys.push_back({"Scrollbar/elevator", "210,100,229,119"});  // 20 pixels high
    keys.push_back({"Scrollbar/ymaxmin", "100,300"});

    // An override replaces every default with the same name. An unknown key is appended after all
    // defaults, so a new section lands at the end of the file, in QMap key order.
    for (auto it = set.begin(); it != set.end(); ++it) {
        bool found = false;
        for (auto& k : keys)
            if (k.first == it.key()) {
                k.second = it.value();
                found = true;
            }
        if (!found)
            keys.push_back({it.key(), it.value()});
    }

    QMap<QString, QStringList> sections;
    QStringList order;
    for (const auto& k : keys) {
        // An empty value drops the key, and a section whose keys are all empty is never written at
        // all.
        if (k.second.isEmpty())
            continue;
        const QString sec = k.first.section('/', 0, 0);
        if (!sections.contains(sec))
            order << sec;
        sections[sec] << k.first.section('/', 1) + "=" + k.second;
    }
    // Each section ends with a blank line, and CRLF lets tests check that Windows line ends are
    // read too.
    const QString nl = crlf ? "\r\n" : "\n";
    QString text;
    for (const auto& sec : order)
        text += "[" + sec + "]" + nl + sections[sec].join(nl) + nl + nl;
    QFile f(dir + "/qor.ini");
    f.open(QIODevice::WriteOnly);
    // toLatin1 turns any character outside Latin-1 into '?'.
    f.write(text.toLatin1());
    f.close();

    // Bitmaps named in `skip` are left out, so tests can check how a missing file is handled.
    auto bmp = [&](const QString& name, const QImage& img) {
        if (!skip.contains(name))
            save(img, dir + "/" + name, indexed);
    };
    // Each main bitmap is 800x400 and filled with one colour, so any pixel of the window tells
    // which of the three bitmaps it comes from.
    QImage un(800, 400, QImage::Format_RGB32);
    un.fill(Unselect);
    bmp("main0.bmp", un);
    QImage se(800, 400, QImage::Format_RGB32);
    se.fill(Select);
    {
        QPainter p(&se);
        // This 40x16 patch at 600,300 sits at the paste button's xyu point, so only its armed look
        // shows the Armed colour.
        p.fillRect(QRect(600, 300, 40, 16), Armed);
    }
    bmp("main1.bmp", se);
    QImage in(800, 400, QImage::Format_RGB32);
    in.fill(Inactive);
    bmp("main2.bmp", in);
    // The pot image is ten 32-pixel-wide cells side by side, all gray.
    QImage pot(32 * 10, 32, QImage::Format_RGB32);
    pot.fill(Qt::gray);
    bmp("pot.bmp", pot);
    // The ten editors' pairs, in the names their sections default to.
    QImage ed0(300, 200, QImage::Format_RGB32), ed1(300, 200, QImage::Format_RGB32);
    ed0.fill(Unselect);
    ed1.fill(Select);
    // Every editor gets its "0" and "1" bitmaps from the same two flat images.
    for (const char* name : {"agc", "comp", "dees", "delay", "eq", "exp", "in", "reverb", "lim", "sub"}) {
        bmp(QString(name) + "0.bmp", ed0);
        bmp(QString(name) + "1.bmp", ed1);
    }
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    bmp("blue.bmp", blue);
}

} // namespace testskin
