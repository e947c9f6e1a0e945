#pragma once
// Pieces shared by the port-search tests over fake ports and on pseudo-terminals.
#include "link/PortSearch.h"

#include <QByteArray>
#include <QStringList>

// Records what the search shows and answers its question with `answer`.
class RecordingUi : public SearchUi {
public:
    void clearLog() override { log.clear(); }
    void addLog(const QString& line) override { log << line; }
    bool askContinue() override
    {
        ++asked;
        return answer;
    }
    QStringList log;
    int asked = 0;
    bool answer = true;
};

// What the search shows with no port 1, a port 2 where nothing answers and the unit on port 3.
inline QStringList logUnitOnThirdPort()
{
    return {
        "Checking COM 1", "No such file or directory", "Check of COM1 finished",
        "Checking COM 2", "COM 2 OK", "Searching REZorerove on COM2", "REZorerove not found on COM2",
        "Check of COM2 finished",
        "Checking COM 3", "COM 3 OK", "Searching REZorerove on COM3",
    };
}

// Points QOR_PORT_DIR somewhere else for one test and puts the old value back afterwards.
class PortDirOverride {
public:
    PortDirOverride() : old(qgetenv("QOR_PORT_DIR")) {}
    ~PortDirOverride()
    {
        if (old.isNull())
            qunsetenv("QOR_PORT_DIR");
        else
            qputenv("QOR_PORT_DIR", old);
    }
    PortDirOverride(const PortDirOverride&) = delete;
    PortDirOverride& operator=(const PortDirOverride&) = delete;

    void set(const QByteArray& dir) { qputenv("QOR_PORT_DIR", dir); }
    void unset() { qunsetenv("QOR_PORT_DIR"); }

private:
    QByteArray old;
};
