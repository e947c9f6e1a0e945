#pragma once
// The texts every program shows about the unit, spelled exactly as the user has always
// read them (both spellings of the read error are the system's own: the capital R is the
// answer to a permission request). The character arrays serve the constant tables of
// messages; the functions everything else.
#include <QString>

namespace unittext {

// The caption of the panel's boxes and of the unit's failures in every program.
inline constexpr char QorCaption[] = "QOR";
// A block preparation the unit never answered, and any unit that never said it was ready.
inline constexpr char TransmissionError[] = "Error while Transmission";
// A write the unit did not acknowledge.
inline constexpr char TransmissionErrorBang[] = "Error while Transmission!";

inline QString qorCaption() { return QString::fromLatin1(QorCaption); }
// The configuration program's caption (its boxes, a lost line in Tlq).
inline QString configCaption() { return QStringLiteral("REZorerove"); }
inline QString transmissionError() { return QString::fromLatin1(TransmissionError); }
inline QString transmissionErrorBang() { return QString::fromLatin1(TransmissionErrorBang); }

inline QString communicationProblem() { return QStringLiteral("QOR Communication Problem"); }
// A read that came back short or not at all.
inline QString errorReadingFromQor() { return QStringLiteral("Error reading from QOR."); }
// The unit's permissions could not be read before a save.
inline QString errorReadingPermissions() { return QStringLiteral("Error Reading from QOR."); }

// A preset file that could not be opened for reading or writing.
inline QString errorReadingFile()
{
    return QStringLiteral("Error reading file.\nPath not existing or file has read protection enabled.");
}
inline QString errorWritingFile()
{
    return QStringLiteral("Error writing file.\nPath not existing or file has read protection enabled.");
}

}  // namespace unittext
