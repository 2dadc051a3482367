#pragma once

#include <QString>

// A web page reduced to one line of plain text: script and style elements removed, every other
// tag replaced by a blank, the entities &amp; &lt; &gt; &nbsp; &quot; decoded in one pass (so
// "&amp;lt;" becomes "&lt;", not "<"), white space collapsed. Tag names are matched with their
// case; other entities stay as written. Linear in the page's length, whatever its markup.
QString plainTextFromHTML(const QString &html);
