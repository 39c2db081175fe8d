/*
 * Provides the pieces the online tests run against: a recording whose score and initials tell it
 * apart, an environment setting that points the client at a base address, the real service on a
 * free loopback port, a scripted HTTP server and scripted prompt screens. LocalService and
 * ScriptedServer each start a background thread only after their listening socket is ready, and
 * their destructors make that thread finish before the object goes away. ScriptedServer takes one
 * connection at a time: it reads the whole request, records it, and then carries out the next Act.
 * The last Act repeats for any later connection. ScriptedScreens answers prompts from a list and
 * counts how often the busy screen has been shown.
 */
#include "online_fixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace lumen::test {

Recording sampleRun(std::uint64_t score, std::string_view initials, std::uint8_t table) {
  Recording r;
  r.table = table;
  // The seed follows from the score, so runs with different scores get different seeds. For
  // example, score 5 gives 5 * 7919 + 1 = 39596.
  r.seed = score * 7919 + 1;
  r.frames = 600;
  r.events = {{10, RecordingEvent::keyPressed, 7}, {20, RecordingEvent::keyReleased, 7}};
  GameResult game;
  game.frame = 590;
  std::array<std::uint8_t, 12> digits{};
  // Fills the twelve score digits with the most significant digit first, dividing the score by ten
  // on each step. For example, 1200 ends with the digits ...0,1,2,0,0. Digits above the twelfth
  // are dropped.
  for (int i = 11; i >= 0; --i, score /= 10) digits[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(score % 10);
  game.scores = {digits};
  // Copies at most three initials. Shorter text leaves the remaining initials as GameResult set
  // them.
  for (std::size_t i = 0; i < 3 && i < initials.size(); ++i) game.initials[i] = static_cast<std::uint8_t>(initials[i]);
  r.games = {game};
  return r;
}

// The value is overwritten if it is already set, and the destructor removes it rather than
// restoring any earlier value.
ServiceAddress::ServiceAddress(const std::string& base) { setenv("LUMEN_API", base.c_str(), 1); }
ServiceAddress::~ServiceAddress() { unsetenv("LUMEN_API"); }

LocalService::LocalService(ServiceConfig config, RunStore& store, RunVerifier& verifier)
    : service_(std::make_unique<Service>(std::move(config), store, verifier)) {
  // Port 0 lets the system pick a free port, and bind returns the port it chose. The address is
  // built from that port, so base() is valid before the thread starts.
  const std::optional<int> port = service_->bind("127.0.0.1", 0);
  if (!port) throw std::runtime_error("the service cannot listen on loopback");
  base_ = "http://127.0.0.1:" + std::to_string(*port);
  thread_ = std::thread([this] { service_->serve(); });
}

LocalService::~LocalService() {
  service_->stop();
  thread_.join();
}

// Each factory fills the Act fields in declaration order: kind, response, cutAfter, dripPause.
// Fields the act does not use stay zero or empty.
Act answering(std::string response) { return {Act::answer, std::move(response), 0, {}}; }
Act hanging() { return {Act::hang, {}, 0, {}}; }
Act closing() { return {Act::close, {}, 0, {}}; }
Act cutting(std::string response, std::size_t after) { return {Act::cut, std::move(response), after, {}}; }
Act dripping(std::string response, std::chrono::milliseconds pause) {
  return {Act::drip, std::move(response), 0, pause};
}

// The reason phrase is always "X". Every header in extraHeaders must end in \r\n itself. For
// example, rawAnswer(429, "") gives "HTTP/1.1 429 X\r\nContent-Length: 0\r\nConnection:
// close\r\n\r\n".
std::string rawAnswer(int status, const std::string& body, const std::string& extraHeaders) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

ScriptedServer::ScriptedServer(std::vector<Act> acts, const std::string& host) : acts_(std::move(acts)), host_(host) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The port is left at zero, so the kernel chooses one; getsockname then reads the chosen port
  // back into port_.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
    throw std::runtime_error("scripted server cannot listen");
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
  // Setting the flag ends the serve and handle loops at their next poll timeout of 10 to 20 ms.
  // The listener is closed only after join, so serve never polls a closed descriptor.
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string ScriptedServer::base() const { return "http://" + host_ + ":" + std::to_string(port_); }

// Returns a copy taken under the lock, because the server thread appends to received_.
std::vector<std::string> ScriptedServer::requests() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// The act index advances once per accepted connection. The 20 ms poll timeout lets the loop
// re-check stopping_ even when no client connects.
void ScriptedServer::serve() {
  std::size_t next = 0;
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    handle(connection, acts_[std::min(next, acts_.size() - 1)]);
    ++next;
    ::close(connection);
  }
}

void ScriptedServer::handle(int connection, const Act& act) {
  // Read the head, then as much body as it announces.
  std::string request;
  char buffer[4096];
  // wanted stays npos until the blank line that ends the head has arrived; it then becomes the
  // head length plus 4 plus Content-Length. For example, a head ending at offset 100 with
  // Content-Length 50 gives 154.
  std::size_t wanted = std::string::npos;
  while (!stopping_ && (wanted == std::string::npos || request.size() < wanted)) {
    pollfd readable{connection, POLLIN, 0};
    if (::poll(&readable, 1, 20) <= 0) continue;
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    // A return of zero or less means the peer closed or failed, and whatever was read so far is
    // recorded.
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
    const std::size_t headEnd = request.find("\r\n\r\n");
    if (wanted == std::string::npos && headEnd != std::string::npos) {
      std::size_t length = 0;
      const std::size_t field = request.find("Content-Length: ");
      // 16 is the length of "Content-Length: ". The header counts only if it appears before the
      // head ends and has exactly this spelling. stoul stops at the \r after the digits.
      if (field != std::string::npos && field < headEnd) length = std::stoul(request.substr(field + 16));
      wanted = headEnd + 4 + length;
    }
  }
  {
    std::lock_guard lock(mutex_);
    received_.push_back(request);
  }
  // The count is raised after the text has been stored, so once requestCount() reports n,
  // requests() holds at least n entries.
  ++requests_;
  auto send = [&](const char* data, std::size_t size) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. The lambda
    // returns true only when one call sends the whole buffer.
    return ::send(connection, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
  };
  switch (act.kind) {
    case Act::answer:
      send(act.response.data(), act.response.size());
      break;
    case Act::hang:
      // Silent until the client gives up and closes.
      while (!stopping_) {
        pollfd closed{connection, POLLIN, 0};
        // Waits for the client to hang up: readable data followed by recv returning zero or less
        // ends the wait. Anything else the client sends is discarded.
        if (::poll(&closed, 1, 10) > 0 && ::recv(connection, buffer, sizeof buffer, 0) <= 0) break;
      }
      break;
    case Act::close:
      // Sends nothing; serve closes the connection as soon as handle returns.
      break;
    case Act::cut:
      // Sends the first cutAfter bytes, capped at the response size, and then the connection is
      // closed.
      send(act.response.data(), std::min(act.cutAfter, act.response.size()));
      break;
    case Act::drip:
      for (char c : act.response) {
        // Sends one byte per pause and stops early on shutdown or on the first failed send.
        if (stopping_ || !send(&c, 1)) break;
        std::this_thread::sleep_for(act.dripPause);
      }
      break;
  }
}

bool ScriptedScreens::askYesNo(const std::vector<std::string>& lines) {
  asked.push_back(lines);
  // Answers are used in order, and any call past the end of the list answers no. For example,
  // answers {true} gives yes and then no.
  return asked.size() <= answers.size() && answers[asked.size() - 1];
}

void ScriptedScreens::showBusy(double, std::string_view title, std::string_view) {
  ++busyShown;
  // Consecutive repeats of one title are kept once. For example, titles A, A, B, A are stored as
  // A, B, A.
  if (busyTitles.empty() || busyTitles.back() != title) busyTitles.emplace_back(title);
}

PromptEvent ScriptedScreens::pollEvents() {
  // A value of -1 turns the event off. Once the count is reached, every later poll returns the
  // same event.
  return eventAfterBusy >= 0 && busyShown >= eventAfterBusy ? event : PromptEvent::none;
}

std::string textOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::uint8_t> bytesOf(std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

}  // namespace lumen::test
