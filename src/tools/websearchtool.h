#pragma once

#include "webservices.h"

#include <QCoroTask>
#include <QString>

// "web_search": asks the first service whose key is set (Firecrawl, Brave, Serper, Bing, in that
// order), else the keyless instant-answer service, and returns at most five hits as text. Every
// failure is a text. The keys are never sent to another host than their service's: keyed
// requests follow redirects only within the same origin.
QCoro::Task<QString> webSearchTool(QString inputJSON, QString braveKey, QString serperKey, QString bingKey,
                                   QString firecrawlKey, WebServices services = WebServices());

QCoro::Task<QString> firecrawlSearch(QString query, QString apiKey, WebServices services);
QCoro::Task<QString> braveSearch(QString query, QString apiKey, WebServices services);
QCoro::Task<QString> serperSearch(QString query, QString apiKey, WebServices services);
QCoro::Task<QString> bingSearch(QString query, QString apiKey, WebServices services);
QCoro::Task<QString> instantAnswerSearch(QString query, WebServices services);
