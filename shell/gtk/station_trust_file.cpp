// Builds for a station on loopback only (the tests', the demo's): that station's throwaway
// certificate, its path fixed at configure time.
#include "shell/gtk/station_trust.hpp"

#include "shell/gtk/glib_ptr.hpp"
#include "shell/policy/setup_error.hpp"
#include "velmora/station.hpp"

#include <string>

namespace velmora {

void trust_station_certificate(WebKitWebContext* context) {
  GError* failure = nullptr;
  const GObjectPtr<GTlsCertificate> certificate(
      g_tls_certificate_new_from_file(VELMORA_STATION_CERT, &failure));
  if (!certificate) {
    const GErrorPtr error(failure);
    throw SetupError(std::string("cannot read the station's certificate ") + VELMORA_STATION_CERT +
                     ": " + error->message);
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(),
                                                    std::string(kStationHost).c_str());
  // The same server under its address is "another site" over https, for frames of another
  // origin inside the station's pages (an https page may not frame a plain-http one).
  webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(), "127.0.0.1");
}

}  // namespace velmora
