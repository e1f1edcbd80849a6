# The WebView2 SDK for the Windows build: restored by its package name, at one fixed version,
# with the .NET client into the build tree. Nothing of it is kept in the source tree.
#
#   velmora_restore_webview2_sdk()
#
# sets, in the caller's scope:
#   VELMORA_WEBVIEW2_INCLUDE_DIR     the folder of WebView2.h
#   VELMORA_WEBVIEW2_LOADER_DLL      the x64 loader library that travels beside the executable
#   VELMORA_WEBVIEW2_TARGET_VERSION  the oldest runtime the SDK's interfaces need, as the SDK names it
set(VELMORA_WEBVIEW2_VERSION "1.0.2903.40" CACHE STRING "Version of the Microsoft.Web.WebView2 package")

function(velmora_restore_webview2_sdk)
  set(root "${CMAKE_BINARY_DIR}/webview2-sdk")
  set(package "${root}/packages/microsoft.web.webview2/${VELMORA_WEBVIEW2_VERSION}")
  set(include_dir "${package}/build/native/include")

  if(NOT EXISTS "${include_dir}/WebView2.h")
    find_program(VELMORA_DOTNET dotnet)
    if(NOT VELMORA_DOTNET)
      message(FATAL_ERROR "The Windows build needs the .NET SDK (dotnet) to restore the WebView2 SDK; "
                          "scripts/install-deps.sh installs it")
    endif()
    # The project only carries the reference; it targets the client's own framework, so the
    # restore needs no targeting pack besides the package itself.
    execute_process(COMMAND "${VELMORA_DOTNET}" --version OUTPUT_VARIABLE dotnet_version
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT dotnet_version MATCHES "^([0-9]+)\\.")
      message(FATAL_ERROR "dotnet --version gave no version: ${dotnet_version}")
    endif()
    set(framework "net${CMAKE_MATCH_1}.0")
    file(WRITE "${root}/WebView2Sdk.csproj"
"<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup>
    <TargetFramework>${framework}</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageReference Include=\"Microsoft.Web.WebView2\" Version=\"${VELMORA_WEBVIEW2_VERSION}\" />
  </ItemGroup>
</Project>
")
    message(STATUS "Restoring Microsoft.Web.WebView2 ${VELMORA_WEBVIEW2_VERSION}")
    # Non-interactive on a fresh machine: no first-run banner, no telemetry notice, no prompt.
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
              DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 DOTNET_GENERATE_ASPNET_CERTIFICATE=false
              "${VELMORA_DOTNET}" restore WebView2Sdk.csproj --packages packages --verbosity quiet
      WORKING_DIRECTORY "${root}"
      INPUT_FILE /dev/null
      RESULT_VARIABLE failed
      OUTPUT_VARIABLE output
      ERROR_VARIABLE output)
    if(failed OR NOT EXISTS "${include_dir}/WebView2.h")
      message(FATAL_ERROR "dotnet restore of Microsoft.Web.WebView2 ${VELMORA_WEBVIEW2_VERSION} failed:\n${output}")
    endif()
  endif()

  # The SDK's own helper header sets this value for the environment options; our options class
  # reports the same one.
  file(STRINGS "${include_dir}/WebView2EnvironmentOptions.h" target_line
       REGEX "#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION")
  if(NOT target_line MATCHES "L\"([0-9.]+)\"")
    message(FATAL_ERROR "WebView2EnvironmentOptions.h names no target product version")
  endif()

  set(VELMORA_WEBVIEW2_INCLUDE_DIR "${include_dir}" PARENT_SCOPE)
  set(VELMORA_WEBVIEW2_LOADER_DLL "${package}/build/native/x64/WebView2Loader.dll" PARENT_SCOPE)
  set(VELMORA_WEBVIEW2_TARGET_VERSION "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
