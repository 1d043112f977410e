# The cloud project this build talks to: the document, token and identity services, the hosted
# sign-in page and the project's web API key (docs/cloud.md says what the project must provide).
# A deployment sets its own values, e.g. -DQUORVANE_CLOUD_PROJECT_ID=my-project.
set(QUORVANE_CLOUD_PROJECT_ID "quorvane-cloud" CACHE STRING
  "Cloud project identifier (lower-case letters, digits and -)")
set(QUORVANE_CLOUD_DOCUMENTS_URL "https://firestore.googleapis.com" CACHE STRING
  "Document service base URL (an https origin)")
set(QUORVANE_CLOUD_TOKEN_URL "https://securetoken.googleapis.com" CACHE STRING
  "Token service base URL (an https origin)")
set(QUORVANE_CLOUD_IDENTITY_URL "https://identitytoolkit.googleapis.com" CACHE STRING
  "Identity service base URL (an https origin)")
set(QUORVANE_CLOUD_HOSTING_DOMAIN "firebaseapp.com" CACHE STRING
  "Domain of the project's web hosting; the sign-in page is https://{project}.{domain}/auth.html")
set(QUORVANE_CLOUD_API_KEY "AIzaSyQuorvaneDeploymentKeyNotSet000000" CACHE STRING
  "The cloud project's web API key (39 characters: letters, digits, - and _)")

if(NOT QUORVANE_CLOUD_PROJECT_ID MATCHES "^[a-z0-9][a-z0-9-]*[a-z0-9]$")
  message(FATAL_ERROR "QUORVANE_CLOUD_PROJECT_ID: lower-case letters, digits and - only")
endif()
foreach(base QUORVANE_CLOUD_DOCUMENTS_URL QUORVANE_CLOUD_TOKEN_URL QUORVANE_CLOUD_IDENTITY_URL)
  if(NOT ${base} MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "${base}: an https origin without a path or trailing /")
  endif()
endforeach()
if(NOT QUORVANE_CLOUD_HOSTING_DOMAIN MATCHES "^[a-z0-9.-]+$")
  message(FATAL_ERROR "QUORVANE_CLOUD_HOSTING_DOMAIN: a domain name")
endif()
string(LENGTH "${QUORVANE_CLOUD_API_KEY}" key_length)
if(NOT key_length EQUAL 39 OR NOT QUORVANE_CLOUD_API_KEY MATCHES "^[A-Za-z0-9_-]+$")
  message(FATAL_ERROR "QUORVANE_CLOUD_API_KEY: 39 characters of letters, digits, - and _")
endif()

configure_file(${CMAKE_SOURCE_DIR}/config/cloud_project.h.in ${GEN}/config/cloud_project.h @ONLY)
