// The parts of platform/WebRequests.h that both transfers (curl on the desktop, fetch in the
// browser) share: building a request and encoding its form.
#include "core/PercentEncoding.h"
#include "platform/WebRequests.h"

std::string WebRequest::EncodeForm(const FormFields& fields) {
  std::string body;
  for (auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += PercentEncode(name) + '=' + PercentEncode(value);
  }
  return body;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const FormFields& fields) {
  std::shared_ptr<WebRequest> r(new WebRequest());
  r->_x.url = std::move(url);
  r->_x.post = true;
  r->_x.requestBody = EncodeForm(fields);
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  std::shared_ptr<WebRequest> r(new WebRequest());
  r->_x.url = std::move(url);
  return r;
}
