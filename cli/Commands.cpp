#include "cli/Commands.h"

namespace qorctl {

static std::vector<Command>& table()
{
    static std::vector<Command> t; // built during static initialisation, so a function-local static
    return t;
}

bool registerCommand(const Command& command)
{
    table().push_back(command);
    return true;
}

const std::vector<Command>& commands() { return table(); }

const Command* findCommand(const QString& name)
{
    for (const auto& c : table())
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

} // namespace qorctl
