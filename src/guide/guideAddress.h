// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

// Every address Kestro asks the guide site for is built here, from two bases:
// the site itself and the folder of its country flags. KESTRO_GUIDE_URL and
// KESTRO_FLAG_URL replace them (a mirror of the site, or a test server).
// TVmaze's API has a base of its own.
namespace guideAddress {

QString siteBase();
QString flagBase();
// TVmaze's API; KESTRO_TVMAZE_URL replaces it.
QString tvmazeBase();
// The one host posters are fetched from, as TVmaze names it for its images;
// KESTRO_IMAGE_URL replaces it. Only its scheme, host and port count.
QString imageBase();
// Whether `url` is on imageBase()'s scheme, host and port.
bool imageAllowed(const QUrl &url);

// Every character outside Latin-1 becomes '?', as the site only knows Latin-1 names.
QString reducedToLatin1(const QString &text);

// base + "search.php?search=" + name, the name percent-encoded as the query value
// so that nothing in it can change the rest of the address.
QUrl searchUrl(const QString &name, bool reduce = true);

// base + path (+ suffix); invalid when the path would leave the site's host.
QUrl pageUrl(const QString &path, const QString &suffix = QString());

} // namespace guideAddress
