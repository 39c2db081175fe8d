/*
 * Renders the leaderboard pages as complete HTML strings. A shared page wrapper holds an inline
 * stylesheet. A ranked table of stored runs is reused by the overview page, for up to four tables,
 * and by the single-table page.
 */
#include "server/leaderboard.h"

#include <ctime>

#include "server/requests.h"

namespace lumen {
namespace {

constexpr const char* style =
    "body{background:#101018;color:#f0e6c8;font-family:sans-serif;margin:2em}"
    "h1{color:#ffc850}h2{margin-top:1.5em}a{color:#ffc850}"
    "table{border-collapse:collapse;min-width:32em}th,td{padding:.3em .8em;text-align:left}"
    "th{border-bottom:1px solid #ffc850}td.score{text-align:right;font-family:monospace}"
    "tr:nth-child(even){background:#1c1c28}p.empty{color:#a09880}";

// Formats epoch seconds as a UTC year-month-day date. For example, 86400 gives 1970-01-02.
std::string dateText(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

// The title goes in as given, in both the title element and the top heading.
std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title><style>" + style + "</style></head><body>\n<h1>" + title + "</h1>\n" + body + "</body></html>\n";
}

std::string runTable(const std::vector<StoredRun>& runs) {
  if (runs.empty()) return "<p class=\"empty\">No verified runs yet.</p>\n";
  std::string html = "<table><tr><th>#</th><th>Name</th><th>Score</th><th>Date</th><th>Recording</th></tr>\n";
  // Ranks start at 1, in the order the runs are given. An unnamed run shows "---", and names and
  // tags are HTML-escaped before insertion.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const StoredRun& run = runs[i];
    html += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + (run.name.empty() ? "---" : escapeHtml(run.name)) +
            "</td><td class=\"score\">" + std::to_string(run.score) + "</td><td>" + dateText(run.postedAt) +
            "</td><td><a href=\"/runs/" + escapeHtml(run.tag) + ".rpl\">download</a></td></tr>\n";
  }
  return html + "</table>\n";
}

}  // namespace

std::string leaderboardPage(const std::vector<std::vector<StoredRun>>& tables) {
  std::string body;
  // Only the first four tables are shown. Section i links to /table/i+1 under the name at the same
  // index.
  for (std::size_t i = 0; i < tables.size() && i < 4; ++i) {
    body += "<h2><a href=\"/table/" + std::to_string(i + 1) + "\">" + tableNames[i] + "</a></h2>\n" +
            runTable(tables[i]);
  }
  return page("Tiltmania: Lumen! leaderboard", body);
}

std::string tablePage(std::int32_t table, const std::vector<StoredRun>& runs) {
  return page(std::string(tableNames[table - 1]) + ": best runs",
              runTable(runs) + "<p><a href=\"/\">All tables</a></p>\n");
}

}  // namespace lumen
