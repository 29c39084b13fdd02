/*
 * Runs a plug-in's downloads on its own thread using libcurl, one file after another. fetch()
 * streams the body into a QSaveFile through writeBody, which also enforces MaxBytes, while the
 * progress callback polls m_aborted so that abort() can end a transfer part way through. The
 * Transfer record is shared between fetch() and both callbacks for the length of one attempt.
 * run() retries each file up to Attempts times and emits downloaded only when every file has been
 * committed and nothing was aborted.
 */
#include "THttpGetThread.h"

#include "PluginFileName.h"

#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

using namespace Qt::StringLiterals;

namespace {

// Belongs to one attempt: fetch() owns it and passes it to both callbacks as their user data.
struct Transfer
{
    QSaveFile *file = nullptr;
    qint64 received = 0;
    bool failed = false;
    const std::atomic_bool *aborted = nullptr;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const qint64 bytes = qint64(size * count);
    transfer->received += bytes;
    // Bytes are counted before they are written, so a body that goes past MaxBytes stops even if
    // the write itself would succeed.
    if (transfer->received > THttpGetThread::MaxBytes || transfer->file->write(data, bytes) != bytes) {
        transfer->failed = true;
        // libcurl treats a return value other than the size it passed as a write error and ends
        // the transfer.
        return 0; // ends the transfer
    }
    return size * count;
}

int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Any non-zero return makes libcurl abort the transfer.
    return static_cast<Transfer *>(user)->aborted->load() ? 1 : 0;
}

} // namespace

THttpGetThread::THttpGetThread(NS_service::PluginInfo info, QString folder, QObject *parent)
    : QThread(parent), m_info(std::move(info)), m_folder(std::move(folder))
{}

THttpGetThread::~THttpGetThread()
{
    // The destructor blocks until run() has returned.
    abort();
    wait();
}

bool THttpGetThread::isDownloadable(const NS_service::PluginInfo &info)
{
    const QStringList files = info.FileNameList.value_or(QStringList());
    const QStringList addresses = info.FileNameList_download.value_or(QStringList());
    // An empty file list is not downloadable either.
    if (files.isEmpty() || files.size() != addresses.size()) {
        return false;
    }
    for (int i = 0; i < files.size(); ++i) {
        const QUrl url(addresses.at(i), QUrl::StrictMode);
        if (!PluginFileName::isAcceptable(files.at(i)) || PluginFileName::localName(addresses.at(i)).isEmpty() ||
            !url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) {
            return false;
        }
    }
    return true;
}

void THttpGetThread::run()
{
    if (!isDownloadable(m_info)) {
        return;
    }
    // value() cannot throw here, because isDownloadable has already required both lists to be
    // present and non-empty.
    for (const QString &address : m_info.FileNameList_download.value()) {
        const QString path = m_folder + u'/' + PluginFileName::localName(address);
        bool done = false;
        // Five attempts at most; after abort() no new attempt starts.
        for (int attempt = 0; attempt < Attempts && !done && !m_aborted; ++attempt) {
            done = fetch(address, path);
        }
        if (!done) {
            return; // a plug-in is recorded whole or not at all
        }
    }
    // After an abort no signal is sent, even when every file arrived.
    if (!m_aborted) {
        emit downloaded(m_info);
    }
}

bool THttpGetThread::fetch(const QString &address, const QString &path)
{
    // QSaveFile writes to a temporary file, so an existing file stays untouched until commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    CURL *curl = curl_easy_init();
    if (!curl) {
        return false;
    }
    Transfer transfer{&file, 0, false, &m_aborted};
    const QByteArray url = address.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZeviDA/1.0");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Required when libcurl runs outside the main thread, so it does not use signals for timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    // A stalled transfer is given up after a minute below 16 bytes a second.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 16L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // The transfer-info callback is only called with progress turned on, so abort() depends on
    // this.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_off_t announced = -1;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    curl_easy_cleanup(curl);
    // A response with no announced length (-1) fails; so does one that announced 1000 bytes but
    // delivered 999.
    if (result != CURLE_OK || transfer.failed || m_aborted || status != 200 || announced < 0 ||
        announced != transfer.received) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
