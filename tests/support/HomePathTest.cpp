/*
 * Checks that ExpandHome swaps only a leading "~" standing alone or before "/" for the home
 * folder; "~other", a tilde elsewhere, one after a blank, and the empty string stay as typed.
 */
#include "support/HomePath.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(HomePath, OnlyALeadingTildeIsTheHomeFolder)
{
    const QString home = QDir::homePath();
    const struct {
        const char* typed;
        QString expected;
    } cases[] = {
        {"~/update.txt", home + "/update.txt"},
        {"~", home},
        {"~/", home + "/"},
        {"~other/update.txt", "~other/update.txt"},
        {"/tmp/~/update.txt", "/tmp/~/update.txt"},
        {"update~.txt", "update~.txt"},
        {" ~/update.txt", " ~/update.txt"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(qor::ExpandHome(QString::fromUtf8(c.typed)), c.expected) << c.typed;
}
