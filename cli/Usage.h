#pragma once
// A command's usage line, and the check of the common "one file" argument list.
#include <QStringList>

namespace qorctl {

// "usage: qorctl [-com N] <usage>" on stderr.
void printCommandUsage(const char* usage);

// Which single words pass as the file: any word, or none that looks like an option.
enum class FileWord { Any, NotOption };

// True when the arguments are exactly one file name; otherwise prints the usage line.
bool oneFileArgument(const QStringList& args, const char* usage, FileWord word = FileWord::Any);

} // namespace qorctl
