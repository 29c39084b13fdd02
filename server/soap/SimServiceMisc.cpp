// Everything around trading: the addresses of the web pages, announcements, versions and plug-ins, the
// login logo, served files, greetings and the pinyin initials.
#include "Access.h"
#include "LoginLogo.h"
#include "PinyinInitials.h"
#include "PluginCatalog.h"
#include "ServedFiles.h"
#include "SimService.h"
#include "UserRegistry.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

QString encoded(const QString &value)
{
    // QUrl::toPercentEncoding encodes the UTF-8 bytes and leaves only ASCII, so reading the result
    // as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

/// An address on this server; `query` pairs are percent-encoded.
QString address(World &world, const QString &path, const QList<std::pair<QString, QString>> &query = {})
{
    // Only the values are encoded, not the keys or the path. For example, path "/invite" with
    // {"user", "a b"} gives the base address followed by "/invite?user=a%20b".
    QString url = world.config.baseAddress() + path;
    for (qsizetype i = 0; i < query.size(); ++i) {
        url += (i == 0 ? u'?' : u'&') + query[i].first + u'=' + encoded(query[i].second);
    }
    return url;
}

/// The personal pages are handed out only to the user whose password comes with the request. The check is
/// throttled as logins are, or it would be a way round the login throttle.
void requirePassword(World &world, const QString &address, const QString &userName, const QString &password)
{
    // The caller's address goes to the throttle so that repeated failures are counted per address,
    // as for logins.
    if (!UserRegistry::verifyThrottled(world, userName, password, address)) {
        Access::refuse(u"用户名或密码错误。"_s);
    }
}

NS_service::UpgradeInfo200908 currentVersion(World &world)
{
    // This server offers no files: a client of another version has nothing to fetch.
    NS_service::UpgradeInfo200908 info;
    // The client is told the configured client version, with no forced upgrade and empty file and
    // length lists.
    info.version = world.config.clientVersion;
    info.isMust = false;
    info.upgradeProgramName = u"BrightFenUpgrade.exe"_s;
    info.excuteProgramName = u"simtrader.exe"_s;
    info.FileNameList = QStringList();
    info.FileLenList = QList<qint32>();
    return info;
}

} // namespace

NS_service::ResultType<NS_service::String> SimService::URL_ModifiedPassPage(const NS_service::String &username,
                                                                            const NS_service::String &password,
                                                                            const NS_service::String &openusername)
{
    // openusername is ignored; the page is always the one for username.
    Q_UNUSED(openusername);
    requirePassword(m_world, m_caller.address, username, password);
    return address(m_world, u"/user/password"_s, {{u"user"_s, username}});
}

NS_service::ResultType<NS_service::String> SimService::URL_ZhuangGuMiMaPage(const NS_service::String &username,
                                                                            const NS_service::String &password,
                                                                            const NS_service::String &openusername)
{
    // Returns exactly the same address as URL_ModifiedPassPage, after the same password check.
    return URL_ModifiedPassPage(username, password, openusername);
}

NS_service::ResultType<NS_service::String> SimService::URL_InvitPage(const NS_service::String &username,
                                                                     const NS_service::String &password,
                                                                     const NS_service::String &openusername)
{
    Q_UNUSED(openusername);
    requirePassword(m_world, m_caller.address, username, password);
    return address(m_world, u"/invite"_s, {{u"user"_s, username}});
}

NS_service::ResultType<NS_service::String> SimService::URL_GroupMainPage(const NS_service::String &aacountID)
{
    // Unlike the other URL methods, no password is taken here; the page depends only on the
    // account's group state.
    const qint64 account = Access::id(aacountID, u"账户编号"_s);
    const qint64 group = m_world.db.read([&](Transaction &tx) {
        Statement row = tx.prepare("SELECT group_id, group_pass FROM accounts WHERE id = ?");
        row.bindAll(account);
        if (!row.step()) {
            Access::refuse(u"没有这个账户：%1"_s.arg(account));
        }
        // Only an approved member (pass 2) is sent to its group page. An applicant with pass 1, or
        // an account with a NULL group_id, yields 0.
        return row.isNull(0) || row.int64(1) != 2 ? qint64(0) : row.int64(0);
    });
    // An account outside any group gets the list of groups to choose from.
    return group == 0 ? address(m_world, u"/group"_s) : address(m_world, u"/group/"_s + QString::number(group));
}

NS_service::ResultType<NS_service::String> SimService::URL_MainPage(const NS_service::String &username,
                                                                    const NS_service::String &password,
                                                                    const NS_service::String &openusername)
{
    requirePassword(m_world, m_caller.address, username, password);
    // A non-blank openusername selects whose page opens; the password is still checked only for
    // username.
    const QString whose = openusername.trimmed().isEmpty() ? username : openusername.trimmed();
    // The name becomes a path segment, so it is percent-encoded directly rather than passed as a
    // query pair.
    return address(m_world, u"/user/"_s + encoded(whose));
}

NS_service::ResultType<NS_service::String> SimService::URL_chongzhi(const NS_service::String &username,
                                                                    const NS_service::String &password)
{
    requirePassword(m_world, m_caller.address, username, password);
    return address(m_world, u"/pay/recharge"_s, {{u"user"_s, username}});
}

NS_service::ResultType<NS_service::String> SimService::URL_change(const NS_service::String &username,
                                                                  const NS_service::String &password)
{
    requirePassword(m_world, m_caller.address, username, password);
    return address(m_world, u"/vip"_s, {{u"user"_s, username}});
}

NS_service::ResultType<NS_service::String> SimService::URL_chatLoginUrl(const NS_service::String &username,
                                                                        const NS_service::String &password)
{
    requirePassword(m_world, m_caller.address, username, password);
    return address(m_world, u"/chat/login"_s, {{u"user"_s, username}});
}

NS_service::ResultType<NS_service::String> SimService::URL_getLogin(const NS_service::String &username,
                                                                    const NS_service::String &password,
                                                                    const NS_service::String &targURL)
{
    requirePassword(m_world, m_caller.address, username, password);
    // targURL is percent-encoded as the next value, so its own ? and & characters cannot split the
    // query.
    return address(m_world, u"/login"_s, {{u"user"_s, username}, {u"next"_s, targURL}});
}

NS_service::ResultType<NS_service::POPNewsInfo> SimService::PopNews_query(const NS_service::String &afterID,
                                                                          const NS_service::String &username,
                                                                          const NS_service::String &password)
{
    Q_UNUSED(username);
    Q_UNUSED(password);
    // A blank or "0" afterID means start before the first announcement. Any other value must parse
    // as an id.
    const qint64 after =
        afterID.trimmed().isEmpty() || afterID.trimmed() == u"0"_s ? 0 : Access::id(afterID, u"新闻编号"_s);
    return m_world.db.read([&](Transaction &tx) {
        // Returns only the single next announcement with a larger id. A client can walk through
        // all of them by passing back each returned id.
        Statement news = tx.prepare("SELECT id, text, url FROM announcements WHERE id > ? ORDER BY id LIMIT 1");
        news.bindAll(after);
        NS_service::POPNewsInfo info;
        if (!news.step()) {
            info.has = u"0"_s;
            return info;
        }
        info.has = u"1"_s;
        info.id = QString::number(news.int64(0));
        info.title = news.text(1);
        // Title and context both come from the text column, since the announcement row has no
        // separate title.
        info.context = news.text(1);
        info.url = news.text(2);
        info.autologin = u"0"_s;
        return info;
    });
}

NS_service::ResultType<NS_service::Gong_Gao> SimService::getGongGao()
{
    return m_world.db.read([&](Transaction &tx) {
        // The newest twenty, oldest first: the ticker shows them in order.
        Statement rows = tx.prepare("SELECT text, url FROM (SELECT id, text, url FROM announcements "
                                    "ORDER BY id DESC LIMIT 20) latest ORDER BY id");
        NS_service::Gong_Gao notices;
        notices.lines = QStringList();
        notices.urls = QStringList();
        while (rows.step()) {
            notices.lines->append(rows.text(0));
            notices.urls->append(rows.text(1));
        }
        // count always equals the number of lines, up to 20.
        notices.count = qint32(notices.lines->size());
        return notices;
    });
}

NS_service::ResultType<NS_service::UpgradeInfo200908>
SimService::checkUpgrade4BCB20090826(const NS_service::String &version)
{
    // The version the client sends is ignored; every caller gets the same answer.
    Q_UNUSED(version);
    return currentVersion(m_world);
}

NS_service::ResultType<NS_service::UpgradeInfo200908>
SimService::checkUpgrade4BCB20090826_zy(const NS_service::String &version, const NS_service::String &zy)
{
    Q_UNUSED(version);
    Q_UNUSED(zy);
    return currentVersion(m_world);
}

// When the plug-in is not found, ret stays false and the three lists stay empty, not absent.
NS_service::ResultType<NS_service::PluginInfo> SimService::get_pluginInfo_zy(const NS_service::String &pluginCLSD,
                                                                             const NS_service::String &zy)
{
    Q_UNUSED(zy);
    NS_service::PluginInfo info;
    info.clsd = pluginCLSD;
    info.ret = false;
    info.FileNameList = QStringList();
    info.FileNameList_download = QStringList();
    info.FileLenList = QList<qint32>();
    if (const auto plugin = PluginCatalog::find(m_world.config.pluginDir, pluginCLSD)) {
        const QString download = PluginCatalog::downloadPath(plugin->library);
        info.ret = true;
        info.ver = plugin->version;
        info.FileNameList->append(plugin->library);
        info.FileNameList_download->append(m_world.config.baseAddress() + download);
        // The length is that of the compressed file named by the last segment of the download
        // path. If no compressed data is found, the length is 0.
        info.FileLenList->append(qint32(PluginCatalog::compressed(m_world.config.pluginDir, download.section(u'/', -1))
                                            .value_or(QByteArray())
                                            .size()));
    }
    return info;
}

NS_service::ResultType<NS_service::PluginList> SimService::get_pluginList_zy(const NS_service::String &zy)
{
    Q_UNUSED(zy);
    NS_service::PluginList list;
    // ret is true even when the plug-in directory yields nothing. lst and CLSDlst are parallel,
    // holding one entry per plug-in in the same order.
    list.ret = true;
    list.lst = QStringList();
    list.CLSDlst = QStringList();
    for (const PluginCatalog::Plugin &plugin : PluginCatalog::read(m_world.config.pluginDir)) {
        list.lst->append(plugin.library);
        list.CLSDlst->append(plugin.clsd);
    }
    return list;
}

NS_service::ResultType<NS_service::String> SimService::GetLoginLogoPictureName()
{
    return LoginLogo::fileName();
}

NS_service::ResultType<NS_service::Base64Binary> SimService::GetLoginLogoPictureData()
{
    return LoginLogo::png();
}

NS_service::ResultType<NS_service::Base64Binary> SimService::GetFileData(const NS_service::String &path,
                                                                         const NS_service::String &name)
{
    // The requested path and name are resolved under the served root. When resolve returns no
    // file, the request is refused instead of being read.
    const std::optional<QString> file = ServedFiles::resolve(ServedFiles::root(m_world), path, name);
    if (!file) {
        Access::refuse(u"不能读取这个文件。"_s);
    }
    return ServedFiles::read(*file);
}

NS_service::ResultType<NS_service::String> SimService::HelloWorld()
{
    return u"Hello World"_s;
}

NS_service::ResultType<NS_service::String> SimService::iPhone_helloWorld()
{
    return u"Hello World"_s;
}

NS_service::ResultType<NS_service::String> SimService::hz_to_zm(const NS_service::String &hz)
{
    // Returns whatever PinyinInitials::of produces for the given text.
    return PinyinInitials::of(hz);
}

NS_service::ResultType<NS_service::ArrayOfServerInfo> SimService::getServerList()
{
    // The server list comes from configuration, not from the database.
    return m_world.config.serverList();
}

} // namespace sim
