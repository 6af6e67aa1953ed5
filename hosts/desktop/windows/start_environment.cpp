#include "hosts/desktop/start_environment.h"

namespace velota {

// Windows' SDL reads nothing of an X library, a Compose file or D-Bus.
void prepare_start_environment() {}

}  // namespace velota
