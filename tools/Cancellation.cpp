/*
 * Latches the stop flag and signals its first setting.
 */
#include "tools/Cancellation.h"

void Cancellation::request()
{
    // Of several racing callers, one reads false.
    if (m_requested.exchange(true, std::memory_order_acq_rel))
        return;
    emit requested();
}
