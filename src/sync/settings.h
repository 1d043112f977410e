// The cloud settings the cloud commands work from.
#pragma once

#include "config/cloud_settings.h"
#include "src/framework/call.h"

namespace quorvane::sync {

// The build's cloud project. In test builds (QUORVANE_AUTOMATION) the environment may point it
// at a local stand-in:
//   QUORVANE_TEST_CLOUD_URL             the document, token and identity services' origin
//   QUORVANE_TEST_CLOUD_SIGN_IN_ORIGIN  the hosted sign-in page's origin (else the one above)
//   QUORVANE_TEST_CLOUD_PROJECT         the project id
//   QUORVANE_TEST_CLOUD_API_KEY         the web API key
//   QUORVANE_TEST_CLOUD_TIMEOUT_MS      the limit of one call (else 20 seconds)
// and plain http to 127.0.0.1 is then allowed. The program users run always uses the build's
// values. An override that cannot be used is an error text.
framework::Result<CloudSettings> cloud_settings();

}  // namespace quorvane::sync
