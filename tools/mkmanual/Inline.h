// Turns the hand-written guide into one self-contained page: every <img src="...">
// naming a local PNG is replaced by the picture itself as a data: URI.
#pragma once

#include <QByteArray>
#include <QString>

namespace mkmanual {

struct InlineResult {
    QByteArray html;  // the page with its pictures inside
    QString error;    // empty on success, else which reference is bad and why
    int images = 0;
};

// html is the guide's text, baseDir the folder its relative references start from.
// Only PNG files inside baseDir are taken; anything else is an error.
InlineResult inlineImages(const QByteArray& html, const QString& baseDir);

}  // namespace mkmanual
