#pragma once

namespace ork {

/// What a connection that may administer the host's server can ask of it. The host implements it and owns
/// it; the kernel only asks the client handler whether there is one.
class I_ServerAdmin {
public:
    virtual ~I_ServerAdmin() = default;
};

}  // namespace ork
