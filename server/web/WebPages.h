#pragma once

// The front's handler interface; the engine does not link the front, it only implements the interface.
#include "IRequestHandler.h"
#include "PageSnapshot.h"
#include "World.h"

namespace sim {

/// The server's own web pages: registration, password change, a user's home page with the account figures,
/// groups (list, page, creation by a teacher), invitation, and the payment pages, which simulate paying
/// and then grant membership, cash or coins. Every change asks for the user's password in the form
/// itself, so no page keeps a session and no link alone can change anything.
class WebPages : public IRequestHandler
{
public:
    explicit WebPages(World &world) : m_world(world) {}

    bool handle(const HttpRequest &request, HttpResponse &response) override;

private:
    QString home() const;
    QString registration(const HttpRequest &request) const;
    QString passwordChange(const HttpRequest &request) const;
    bool userHome(const QString &name, HttpResponse &response) const;
    QString groupList() const;
    bool groupHome(qint64 groupId, HttpResponse &response) const;
    QString groupCreation(const HttpRequest &request) const;
    QString invitation(const HttpRequest &request) const;
    QString recharge(const HttpRequest &request) const;
    QString membership(const HttpRequest &request) const;
    QString chat(const HttpRequest &request) const;
    bool login(const HttpRequest &request, HttpResponse &response) const;
    QString passwordRecovery() const;
    QString clock() const;

    /// The user id when the form's name and password are right.
    std::optional<qint64> signedIn(const HttpRequest &request) const;

    World &m_world;
    PageSnapshot m_snapshot{m_world};
};

} // namespace sim
