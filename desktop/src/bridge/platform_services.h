// The platform services that account work reaches through narrow interfaces, kept in the registry
// so the command bridge hands the same ones to every action. The program builds them (program/).
#pragma once

#include <memory>

#include "account/account_actions.h"
#include "common/clock.h"
#include "common/random.h"
#include "common/http_client.h"
#include "common/session_protector.h"
#include "common/url_launcher.h"

namespace quillon {

struct PlatformServices {
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<SessionProtector> protector;
  std::shared_ptr<Random> random;
  std::shared_ptr<UrlLauncher> launcher;
  std::shared_ptr<Clock> clock;

  AccountServices account() const { return {*http, *protector, *random, *launcher, *clock}; }
};

}  // namespace quillon
