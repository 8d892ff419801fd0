#include <libpq-fe.h>

#include <memory>

#include "recorddb/record_db.h"

namespace kv::recorddb {

namespace {

using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// The connection string's settings, as libpq reads them; none when it is
// not one. libpq's reason is dropped: it may quote the string, password and all.
Options parsed(const std::string& conninfo) {
  char* error = nullptr;
  Options options(PQconninfoParse(conninfo.c_str(), &error), &PQconninfoFree);
  PQfreemem(error);
  return options;
}

std::string valueOf(const PQconninfoOption* options, const std::string& key) {
  for (const PQconninfoOption* option = options; option && option->keyword; ++option) {
    if (key == option->keyword && option->val) {
      return option->val;
    }
  }
  return {};
}

}  // namespace

bool available() {
  return true;
}

std::string serverName(const std::string& conninfo) {
  const Options options = parsed(conninfo);
  if (!options) {
    return {};
  }
  const std::string service = valueOf(options.get(), "service");
  std::string host = valueOf(options.get(), "host");
  if (host.empty()) {
    host = valueOf(options.get(), "hostaddr");
  }
  if (host.empty() && !service.empty()) {
    return "service " + service;
  }
  const std::string port = valueOf(options.get(), "port");
  const std::string database = valueOf(options.get(), "dbname");
  std::string name = host.empty() ? std::string("local server") : host;
  name += port.empty() ? std::string() : ":" + port;
  return name + (database.empty() ? std::string() : "/" + database);
}

bool holdsPassword(const std::string& conninfo) {
  const Options options = parsed(conninfo);
  return options ? !valueOf(options.get(), "password").empty()
                 : conninfo.find("password") != std::string::npos;
}

std::string masked(const std::string& text, const std::string& conninfo) {
  const Options options = parsed(conninfo);
  const std::string password = options ? valueOf(options.get(), "password") : std::string();
  std::string out = text;
  // The whole string too: a message that quotes it quotes the password.
  for (const std::string& secret : {conninfo, password}) {
    for (size_t at = 0; !secret.empty() && (at = out.find(secret, at)) != std::string::npos;) {
      out.replace(at, secret.size(), "********");
      at += 8;
    }
  }
  return out;
}

}  // namespace kv::recorddb
