#pragma once
// The named tokens of a service, each with a role, read from a file other users cannot read
// or change:
//
//   # name      role      token
//   desk-alice  engineer  6b1f0c...
//   studio-pc   operator  91aa3e...
//   lobby       viewer    0c7d52...
//
// One entry a line (name, role, token, separated by blanks); '#' starts a comment. Names are
// 1 to 32 of [A-Za-z0-9._-], each used once; every token is checked as readTokenFile checks
// one and used once. A file that holds one bare token (the older form, a line of its own) is
// one entry named "token" with the operator role.
//
// Roles, each allowing what the one before allows:
//   viewer    status, the preset list, the chain, the metrics
//   operator  + recall
//   engineer  + backup download, the audit log
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace qor::control {

enum class Role { Viewer = 0, Operator = 1, Engineer = 2 };

QString roleName(Role role);  // "viewer", "operator", "engineer"
std::optional<Role> parseRole(const QString& word);

struct NamedToken {
    QString name;
    Role role = Role::Viewer;
    QByteArray token;
};

struct TokenTable {
    std::vector<NamedToken> tokens;  // empty when refused
    QString error;                   // why (line number and what is wrong), with how to make a good token

    // The entry whose token this is, compared in a time that does not depend on where
    // tokens differ; null for none.
    const NamedToken* find(const QByteArray& token) const;
};

TokenTable readTokenTable(const QString& path);

} // namespace qor::control
