// SPDX-License-Identifier: GPL-3.0-or-later
#include "guideAddress.h"

namespace guideAddress {

namespace {

    // Builds and checks addresses against bases that environment variables can replace. The
    // variable is read again on each call, so no base is cached. searchUrl() and pageUrl() append
    // to a base that ends in a slash, while imageAllowed() and pageUrl() compare an address with
    // its base.
    QString fromEnvironment(const char *name, const QString &fallback)
    {
        if (!qEnvironmentVariableIsSet(name))
            return fallback;
        QString address = qEnvironmentVariable(name).trimmed();
        // Paths are appended to it as they stand.
        if (!address.endsWith(QLatin1Char('/')))
            address += QLatin1Char('/');
        return address;
    }

} // namespace

QString siteBase()
{
    return fromEnvironment("KESTRO_GUIDE_URL", QStringLiteral("http://www.tvrage.com/"));
}

QString flagBase()
{
    return fromEnvironment("KESTRO_FLAG_URL", QStringLiteral("http://images.tvrage.com/flags/"));
}

QString tvmazeBase()
{
    return fromEnvironment("KESTRO_TVMAZE_URL", QStringLiteral("https://api.tvmaze.com/"));
}

QString imageBase()
{
    return fromEnvironment("KESTRO_IMAGE_URL", QStringLiteral("https://static.tvmaze.com/"));
}

bool imageAllowed(const QUrl &url)
{
    // port() is -1 when an address names none, so with the default base an explicit ":443" is
    // refused although https implies it. A user name or password also rules an address out.
    const QUrl base(imageBase());
    return url.isValid() && !url.host().isEmpty() && url.scheme() == base.scheme()
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && url.port() == base.port()
        && url.userInfo().isEmpty();
}

QString reducedToLatin1(const QString &text)
{
    QString reduced = text;
    for (QChar &c : reduced) {
        if (c.unicode() > 0xff)
            c = QLatin1Char('?');
    }
    return reduced;
}

QUrl searchUrl(const QString &name, bool reduce)
{
    // The value is encoded as UTF-8 even after the reduction: "é" becomes "%C3%A9" and "R&D"
    // becomes "R%26D".
    const QString value = reduce ? reducedToLatin1(name) : name;
    QUrl url(siteBase() + QStringLiteral("search.php"));
    // Encode every reserved character ourselves: '&', '+', '#', '=' in a name
    // stay part of the value.
    url.setQuery(QStringLiteral("search=") + QString::fromLatin1(QUrl::toPercentEncoding(value)), QUrl::StrictMode);
    return url;
}

QUrl pageUrl(const QString &path, const QString &suffix)
{
    const QUrl base(siteBase());
    // Only the path is reduced to Latin-1; the suffix is appended as given.
    QUrl url(siteBase() + reducedToLatin1(path) + suffix, QUrl::TolerantMode);
    // A link on a page must not send us to another host.
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port())
        return QUrl();
    return url;
}

} // namespace guideAddress
