// NetworkBackend::FromModule: the network backend in a module loaded on the first request, so a
// run that sends none (most starts) never maps the network library and what it brings.
#include <future>
#include <vector>

#include "engine/services/BackendModule.h"
#include "engine/services/NetworkBackend.h"
#include "platform/AppServices.h"
#include "platform/Settings.h"

namespace {

/// Stands for a transfer until the module is loaded.
struct WaitingTransfer : WebTransfer {
  std::string ResponseHeader(const char*) const override { return {}; }
};

class ModuleNetwork : public NetworkBackend {
 public:
  ModuleNetwork(std::string name, std::string folder) : _name(std::move(name)), _folder(std::move(folder)) {}
  ~ModuleNetwork() override {
    // The loader finishes before the backend goes (a module is never unloaded).
    if (_loading.valid()) _loading.wait();
  }

  std::unique_ptr<WebTransfer> Start(WebRequest& r) override {
    if (_backend) return _backend->Start(r);
    if (_failed) {
      ExchangeOf(r).error = _error;
      return nullptr;
    }
    if (!_loading.valid())
      _loading = std::async(std::launch::async, [name = _name, folder = _folder] {
        Loaded loaded;
        if (auto* entry = BackendModule::Entry<NetworkModuleEntry>(name, loaded.error, folder))
          loaded.backend.reset(entry(&NetworkBackend::TrustedAuthorities));
        else
          AppServices::Log("network: " + loaded.error);
        return loaded;
      });
    _waiting.push_back(&r);
    return std::make_unique<WaitingTransfer>();
  }

  void Poll(std::span<const std::shared_ptr<WebRequest>> active) override {
    if (!_backend && !_failed) {
      if (!_loading.valid() || _loading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
      Loaded loaded = _loading.get();
      _backend = std::move(loaded.backend);
      _failed = !_backend;
      _error = loaded.error.empty() ? "no network backend" : loaded.error;
      for (WebRequest* r : _waiting) {
        std::unique_ptr<WebTransfer> real = _backend ? _backend->Start(*r) : nullptr;
        WebRequest::Exchange& x = ExchangeOf(*r);
        if (!real) {
          if (_failed) x.error = _error;
          x.networkError = true;
          x.done = true;
        }
        SetTransfer(*r, std::move(real));
      }
      _waiting.clear();
    }
    if (_backend) _backend->Poll(active);
  }

  void Cancel(WebRequest& r) override {
    if (_backend) {
      _backend->Cancel(r);
      return;
    }
    std::erase(_waiting, &r);
  }

 private:
  struct Loaded {
    std::unique_ptr<NetworkBackend> backend;
    std::string error;
  };
  std::string _name;
  std::string _folder;
  std::future<Loaded> _loading;
  std::unique_ptr<NetworkBackend> _backend;
  bool _failed = false;
  std::string _error;
  /// Sent before the module was loaded (kept alive by the engine's list of active requests).
  std::vector<WebRequest*> _waiting;
};

}  // namespace

std::unique_ptr<NetworkBackend> NetworkBackend::FromModule(std::string name, std::string folder) {
  return std::make_unique<ModuleNetwork>(std::move(name), std::move(folder));
}

std::string NetworkBackend::TrustedAuthorities() { return Settings::Get(Settings::CaBundle); }
