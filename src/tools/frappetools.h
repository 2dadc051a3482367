#pragma once

#include "frappeclient.h"

#include <QCoroTask>
#include <QString>

// The Frappe tools of the model: the argument rules, a ticket's e-mail thread with its record,
// the rule that a ticket's status is a human's to change, and the wording of the writes. Each
// takes the call's argument text and a client made from the settings, and returns one text.

// "frappe_list": records of a DocType, capped.
QCoro::Task<QString> frappeListTool(QString inputJSON, FrappeClient client);
// "frappe_get": one record, capped; an "Issue" or "HD Ticket" with its e-mail thread.
QCoro::Task<QString> frappeGetTool(QString inputJSON, FrappeClient client);
// "frappe_update": the fields of a record; never the status of a ticket.
QCoro::Task<QString> frappeUpdateTool(QString inputJSON, FrappeClient client);
// "frappe_add_tag" (`remove` false) and "frappe_remove_tag" (`remove` true).
QCoro::Task<QString> frappeTagTool(QString inputJSON, bool remove, FrappeClient client);
