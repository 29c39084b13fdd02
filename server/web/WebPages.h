#pragma once

// The front's handler interface; the engine does not link the front, it only implements the interface.
#include "CsrfGuard.h"
#include "IRequestHandler.h"
#include "PageSnapshot.h"
#include "World.h"

namespace sim {

/// The server's own web pages: registration, password change, a user's home page with the account figures,
/// groups (list, page, creation by a teacher), invitation, and the payment pages, which simulate paying
/// and then grant membership, cash or coins. Every change asks for the user's password in the form
/// itself, so no page keeps a session and no link alone can change anything; every form also carries a
/// token of the CSRF guard, so no other site can post one on a signed-in browser's behalf.
class WebPages : public IRequestHandler
{
public:
    /// `csrfSecret` signs the forms' tokens (CsrfGuard::loadSecret).
    WebPages(World &world, QByteArray csrfSecret) : m_world(world), m_csrf(std::move(csrfSecret)) {}

    bool handle(const HttpRequest &request, HttpResponse &response) override;

    /// Why a new user cannot have this name and password, in Chinese; empty when both are fine. Besides
    /// the registry's rules: no name a spreadsheet would read as a formula, passwords of 6 characters or more.
    static QString registrationProblem(const QString &name, const QString &password);

    static constexpr int MinimumPasswordLength = 6;

private:
    QString home() const;
    QString registration(const HttpRequest &request, const QString &csrf) const;
    QString passwordChange(const HttpRequest &request, const QString &csrf) const;
    bool userHome(const QString &name, HttpResponse &response) const;
    QString groupList() const;
    bool groupHome(qint64 groupId, HttpResponse &response) const;
    QString groupCreation(const HttpRequest &request, const QString &csrf) const;
    QString invitation(const HttpRequest &request) const;
    QString recharge(const HttpRequest &request, const QString &csrf) const;
    QString membership(const HttpRequest &request, const QString &csrf) const;
    QString chat(const HttpRequest &request) const;
    bool login(const HttpRequest &request, HttpResponse &response, const QString &csrf) const;
    QString passwordRecovery() const;
    QString clock() const;

    /// The user id when the form's name and password are right.
    std::optional<qint64> signedIn(const HttpRequest &request) const;

    World &m_world;
    CsrfGuard m_csrf;
    PageSnapshot m_snapshot{m_world};
};

} // namespace sim
