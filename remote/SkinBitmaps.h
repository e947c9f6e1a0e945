// The bitmaps of one skinned window: resting (bmp_unselect), lit or pressed
// (bmp_select) and, for the main window, inactive (bmp_inactive). Each
// control shows the part of a state's bitmap that lies under its own
// rectangle, so a skin's look is entirely in its bitmaps.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

namespace qor {

class SkinBudget;

enum class SkinState { Resting, Lit, Inactive };

class SkinBitmaps {
public:
    // Loads the bitmaps (relative names against baseDir, usually the skin
    // file's folder) for a screen of device pixel ratio ratio: above 1 each
    // file's @2x companion where the skin has one (loadSkinPicture). An empty
    // inactive name means the window has none. With a budget, each picture is
    // taken from it before it is decoded. On failure nothing is kept and
    // errorString() says which file failed; the window then shows the
    // broken-skin message.
    bool load(const QString& baseDir, const QString& resting, const QString& lit,
              const QString& inactive = QString(), SkinBudget* budget = nullptr, qreal ratio = 1.0);

    // Takes images that are already loaded (tests, generated skins). The lit
    // and inactive images must have the resting image's size in window
    // coordinates (pixels over device pixel ratio) or be null.
    bool set(const QImage& resting, const QImage& lit, const QImage& inactive = QImage());

    bool isValid() const { return !resting_.isNull(); }
    const QString& errorString() const { return error_; }

    // The window's size: the resting bitmap's, in window coordinates (a 2x
    // picture has twice as many pixels).
    QSize size() const;

    const QImage& image(SkinState state) const;
    // The whole bitmap as a pixmap, for the background (needs a GUI application).
    QPixmap pixmap(SkinState state) const;

    // The pixels of state's bitmap under rect (window coordinates); what lies
    // outside the bitmap stays transparent, so the background shows there.
    // From a 2x picture the part is cut at twice the coordinates and keeps
    // device pixel ratio 2: all its pixels, none scaled.
    QImage partImage(SkinState state, const QRect& rect) const;
    QPixmap part(SkinState state, const QRect& rect) const;
    // The part of size at source, shown elsewhere (a module image showing its
    // module's home picture, the armed paste button).
    QPixmap partFrom(SkinState state, QPoint source, QSize size) const;

private:
    QImage resting_, lit_, inactive_;
    QString error_;
};

} // namespace qor
