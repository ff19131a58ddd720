/*
 * Turns the buffered bytes of a connection into one checked HTTP/1.x request. Feed pushes bytes
 * into a Beast parser and stops as soon as the head is complete, where CheckFraming either refuses
 * the request or moves it to HeadReady. From there the caller copies the head out with Head and
 * calls ReadBody, which sets the body limit and lets Feed go on until Done; TakeBody then moves
 * the body out. The shared state is _step: Feed takes bytes only in NeedMore, and a refusal leaves
 * its status and reason beside it.
 */
#include "server/RequestReader.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace flarewisp::server {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Strips spaces and tabs only, the optional whitespace HTTP allows around a field value. The
// result is a view into the caller's text, so it must not outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

/// The non-empty elements of a comma-separated field value, trimmed.
std::vector<std::string_view> ListElements(std::string_view value) {
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t comma = value.find(',');
    // Without a comma the count is npos and substr takes the whole rest, so the last element is
    // stored before the return below. "gzip, chunked" gives "gzip" and "chunked"; ", ," gives an
    // empty list.
    const std::string_view element = Trim(value.substr(0, comma));
    if (!element.empty()) out.push_back(element);
    if (comma == std::string_view::npos) return out;
    value.remove_prefix(comma + 1);
  }
}

// True for an empty text as well, so a caller that needs at least one digit has to test for that
// itself.
bool AllDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

}  // namespace

// Splits the value into host and port, checks the host by its characters and leaves the port to
// the last line. Brackets are handled first because the colons inside an IPv6 literal are not port
// separators.
bool IsValidHostValue(std::string_view host) {
  if (host.empty()) return true;  // allowed when the target has no authority
  std::string_view port;
  if (host.front() == '[') {
    const std::size_t close = host.find(']');
    // "[]" has its bracket at 1 and is refused here, which guarantees that the literal has a first
    // character to look at below.
    if (close == std::string_view::npos || close < 2) return false;
    const std::string_view literal = host.substr(1, close - 1);
    // A leading v marks the IPvFuture form, which allows more characters: "[v1.a+b]" passes, while
    // the same plus sign in "[::1+2]" is refused.
    const bool future = literal.front() == 'v' || literal.front() == 'V';
    for (const char c : literal) {
      const bool ok =
          IsHex(c) || c == ':' || c == '.' ||
          (future && (IsAlpha(c) || c == '-' || c == '_' || c == '~' || c == '!' || c == '$' || c == '&' || c == '\'' ||
                      c == '(' || c == ')' || c == '*' || c == '+' || c == ',' || c == ';' || c == '='));
      if (!ok) return false;
    }
    const std::string_view rest = host.substr(close + 1);
    // Only a port may follow the bracket: "[::1]:8443" leaves ":8443", while "[::1]x" is refused.
    if (!rest.empty() && rest.front() != ':') return false;
    if (!rest.empty()) port = rest.substr(1);
  } else {
    // The first colon ends the name. An IPv6 address without brackets fails for that reason: "::1"
    // gives the port ":1", which is not all digits.
    const std::size_t colon = host.find(':');
    const std::string_view name = host.substr(0, colon);
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      if (c == '%') {
        // Both hex digits must lie inside the name: for "a%4" i is 1, and 1 + 2 reaches the size
        // 3, so it is refused before reading past the end.
        if (i + 2 >= name.size() || !IsHex(name[i + 1]) || !IsHex(name[i + 2])) return false;
        i += 2;
        continue;
      }
      static constexpr std::string_view kAllowed = "-._~!$&'()*+,;=";
      if (!IsAlpha(c) && !IsDigit(c) && kAllowed.find(c) == std::string_view::npos) return false;
    }
    if (colon != std::string_view::npos) port = host.substr(colon + 1);
  }
  // A missing port and an empty one both pass, so "localhost:" is valid.
  return port.size() <= 5 && AllDigits(port);
}

// Keeps the Beast types out of the header. headSeen makes the framing check run once, and tells
// Overflow whether the head or the body filled the buffer.
struct RequestReader::Parser {
  http::request_parser<http::string_body> parser;
  bool headSeen = false;
};

RequestReader::RequestReader(std::size_t maxHeaderBytes) : _parser(std::make_unique<Parser>()) {
  _parser->parser.header_limit(static_cast<std::uint32_t>(maxHeaderBytes));
  // The route's limit is set once the head tells the route (ReadBody); until then Beast must not
  // refuse a declared length on its own. (Not boost::none: Beast 1.74 compares a length with an
  // empty limit as larger.)
  _parser->parser.body_limit(std::numeric_limits<std::uint64_t>::max());
}

// Defined here because unique_ptr needs the complete Parser to delete it.
RequestReader::~RequestReader() = default;

bool RequestReader::GotSome() const { return _parser->parser.got_some(); }

std::size_t RequestReader::Feed(std::string_view bytes) {
  // In HeadReady the body bytes stay with the caller until ReadBody has set the limit they are
  // counted against.
  if (_step == Step::Done || _step == Step::Refused || _step == Step::HeadReady) return 0;
  auto& parser = _parser->parser;
  std::size_t used = 0;
  try {
    for (;;) {
      beast::error_code ec;
      const std::size_t n = parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
      used += n;
      // An unfinished line is not counted as used, so the caller must offer its bytes again
      // together with what follows.
      if (ec == http::error::need_more) return used;
      if (ec == http::error::header_limit) {
        Refuse(431, "request header too large");
        return used;
      }
      if (ec == http::error::body_limit) {
        Refuse(413, "request body too large");
        return used;
      }
      if (ec) {
        Refuse(400, "malformed request");
        return used;
      }
      // Returns at the end of the head even when more bytes are at hand; they may only be parsed
      // once the framing rules have passed.
      if (!_parser->headSeen && parser.is_header_done()) {
        _parser->headSeen = true;
        CheckFraming();
        return used;
      }
      // Bytes left over here are not part of this request and are not counted in the result.
      if (parser.is_done()) {
        _step = Step::Done;
        return used;
      }
      // A call that used nothing would do the same again, so stopping here keeps the loop from
      // spinning.
      if (n == 0 || used == bytes.size()) return used;
    }
  } catch (const std::exception&) {
    // Beast throws for a field it cannot hold (length_error); whatever it was, it is the
    // request's fault and ends only this request.
    Refuse(400, "malformed request");
    return used;
  }
}

void RequestReader::Overflow() {
  // A request that is already done, refused or waiting at its head keeps its state.
  if (_step != Step::NeedMore) return;
  if (_parser->headSeen)
    Refuse(413, "request body too large");
  else
    Refuse(431, "request header too large");
}

void RequestReader::Refuse(int status, std::string reason) {
  _step = Step::Refused;
  _status = status;
  _reason = std::move(reason);
}

// The outcome is left in _step: a broken rule returns through Refuse, and only a head that passes
// them all reaches HeadReady at the end.
void RequestReader::CheckFraming() {
  const auto& message = _parser->parser.get();
  const unsigned version = message.version();  // Beast reads HTTP/1.x request lines only

  // Counted first because a lookup by name returns only the first of several equal fields.
  const std::size_t hosts = message.count(http::field::host);
  if (hosts > 1) return Refuse(400, "more than one Host header");
  if (hosts == 0 && version >= 11) return Refuse(400, "missing Host header");
  if (hosts == 1) {
    const auto host = message[http::field::host];
    if (!IsValidHostValue(std::string_view(host.data(), host.size()))) return Refuse(400, "invalid Host header");
  }

  const std::size_t lengths = message.count(http::field::content_length);
  const std::size_t codings = message.count(http::field::transfer_encoding);
  if (codings > 0) {
    if (version < 11) return Refuse(400, "Transfer-Encoding in an HTTP/1.0 request");
    // With two lengths to choose from, two programs could disagree on where this request ends and
    // the next begins.
    if (codings > 1 || lengths > 0) return Refuse(400, "ambiguous message length");
    const auto value = message[http::field::transfer_encoding];
    const auto list = ListElements(std::string_view(value.data(), value.size()));
    // "chunked, gzip" is refused here with 400, since its end cannot be found. "gzip, chunked"
    // passes and gets 501 below, because its framing is clear but the coding is not handled.
    if (list.empty() || !beast::iequals(beast::string_view(list.back().data(), list.back().size()), "chunked"))
      return Refuse(400, "Transfer-Encoding does not end in chunked");
    if (list.size() > 1) return Refuse(501, "transfer coding not supported");
  }
  if (lengths > 1) return Refuse(400, "ambiguous message length");
  if (lengths == 1) {
    const auto value = message[http::field::content_length];
    // The empty value needs its own test because AllDigits accepts it. "+5" and "5, 5" both fail.
    if (value.empty() || !AllDigits(std::string_view(value.data(), value.size())))
      return Refuse(400, "ambiguous message length");
  }
  _keepAlive = message.keep_alive();
  _step = Step::HeadReady;
}

void RequestReader::Head(HttpRequest& request) const {
  const auto& message = _parser->parser.get();
  const auto method = message.method_string();
  request.method.assign(method.data(), method.size());
  const std::string_view target(message.target().data(), message.target().size());
  // Only the first question mark splits: "/a?b?c" gives the path "/a" and the query "b?c".
  const std::size_t question = target.find('?');
  request.path.assign(target.substr(0, question));
  if (question == std::string_view::npos)
    request.query.clear();
  else
    request.query.assign(target.substr(question + 1));
  // Only the headers the service reads are copied: this runs for every request.
  static constexpr std::array<std::pair<http::field, std::string_view>, 3> kKept = {{
      {http::field::content_type, "content-type"},
      {http::field::authorization, "authorization"},
      {http::field::accept_encoding, "accept-encoding"},
  }};
  for (const auto& [field, name] : kKept) {
    const auto found = message.find(field);
    if (found != message.end()) {
      // The name comes from the table, so it is lower case however the client spelled it. Entries
      // are appended, so the request should arrive without headers.
      request.headers.emplace_back(std::string(name), std::string(found->value().data(), found->value().size()));
    }
  }
}

void RequestReader::PartialHead(std::string_view buffered, HttpRequest& request) const {
  const auto& message = _parser->parser.get();
  if (!message.target().empty()) {
    // The start line was parsed, the fields never finished.
    const std::string_view target(message.target().data(), message.target().size());
    const auto method = message.method_string();
    request.method.assign(method.data(), method.size());
    // Without a question mark find returns npos and the minimum is 256, the cap on the path.
    request.path.assign(target.substr(0, std::min<std::size_t>(target.find('?'), 256)));
    return;
  }
  // No start line was parsed, so the method and path are read from the raw bytes, which must begin
  // at the start of the request. Unless they look like "GET /path", the request is left untouched.
  const std::size_t methodEnd = buffered.find(' ');
  if (methodEnd == std::string_view::npos || methodEnd == 0 || methodEnd > 16) return;
  const std::string_view method = buffered.substr(0, methodEnd);
  if (!std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return;
  std::string_view target = buffered.substr(methodEnd + 1);
  target = target.substr(0, std::min({target.find(' '), target.find('\r'), target.find('?'), std::size_t{256}}));
  if (target.empty() || target.front() != '/') return;
  request.method.assign(method);
  request.path.assign(target);
}

void RequestReader::ReadBody(std::size_t limit) {
  // Makes a call after a refusal harmless: the reader stays Refused.
  if (_step != Step::HeadReady) return;
  auto& parser = _parser->parser;
  const auto length = parser.content_length();
  // A declared length is refused before any of the body is read. A chunked body declares none, so
  // it is stopped in Feed when it passes the limit.
  if (length && *length > limit) return Refuse(413, "request body too large");
  parser.body_limit(limit);
  parser.eager(true);
  // A request without a body is complete already, and Feed would have no further bytes to finish
  // it with.
  _step = parser.is_done() ? Step::Done : Step::NeedMore;
}

// Moves the body out of the parser, so it can be taken only once.
std::string RequestReader::TakeBody() { return std::move(_parser->parser.get().body()); }

unsigned RequestReader::Version() const { return _parser->parser.get().version(); }

bool RequestReader::KeepAlive() const { return _keepAlive; }

bool RequestReader::WantsContinue() const {
  const auto& message = _parser->parser.get();
  return message.version() >= 11 && !_parser->parser.is_done() &&
         beast::iequals(message[http::field::expect], "100-continue");
}

}  // namespace flarewisp::server
