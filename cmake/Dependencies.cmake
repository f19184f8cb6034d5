# The libraries we call. scripts/packages.txt names their Debian packages.

find_package(Threads REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF 4.5 REQUIRED)
find_library(EXPATW_LIBRARY expatw REQUIRED)

# The static archives of ICU, which a program that links the kernel's objects in takes in with the standard C++
# library (see quillfern_link_kernel_into). Where one is missing, such a program links the shared libraries.
find_library(ICU_UC_ARCHIVE libicuuc.a)
find_library(ICU_I18N_ARCHIVE libicui18n.a)
find_library(ICU_DATA_ARCHIVE libicudata.a)
# With them such a program takes in expat's and zlib's archives, where they are installed.
find_library(EXPATW_ARCHIVE libexpatw.a)
find_library(ZLIB_ARCHIVE libz.a)

# quillfern_load_on_demand(<name> <imported target>)
# Makes OnDemand::<name> for a library that few processes call: its headers, and QUILLFERN_<NAME>_LIBRARY, the
# name that FindSystemFunction (ZShared/Platform/DynamicLibrary.h) loads it by. It is not linked, so a process
# that never calls it does not load it.
function(quillfern_load_on_demand name target)
    get_target_property(file ${target} LOCATION)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
    if(NOT dump MATCHES "SONAME +([^\n]+)")
        message(FATAL_ERROR "${file} has no SONAME to load it by")
    endif()
    string(TOUPPER ${name} upper)
    add_library(OnDemand::${name} INTERFACE IMPORTED)
    target_include_directories(OnDemand::${name} INTERFACE
        $<TARGET_PROPERTY:${target},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(OnDemand::${name} INTERFACE QUILLFERN_${upper}_LIBRARY="${CMAKE_MATCH_1}")
endfunction()
quillfern_load_on_demand(Crypto OpenSSL::Crypto)
quillfern_load_on_demand(SQLite SQLite::SQLite3)
quillfern_load_on_demand(Tiff TIFF::TIFF)
quillfern_load_on_demand(Jpeg JPEG::JPEG)
quillfern_load_on_demand(IcuI18n ICU::i18n)
quillfern_load_on_demand(Curl CURL::libcurl)
