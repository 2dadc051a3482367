#pragma once

#include "webservices.h"

#include <QCoroTask>
#include <QString>

// "web_fetch": the readable text of one http or https page, through Firecrawl's scrape service
// (Markdown, when its key is set) or fetched directly and reduced to plain text; cut with a
// note. At most five megabytes of a reply are read. Every failure is a text.
QCoro::Task<QString> webFetchTool(QString inputJSON, QString firecrawlKey, WebServices services = WebServices());

QCoro::Task<QString> firecrawlScrape(QString url, QString apiKey, WebServices services);
QCoro::Task<QString> directFetch(QString url, WebServices services);
