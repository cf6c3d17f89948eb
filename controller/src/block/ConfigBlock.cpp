/*
 * Translates the scan settings between the host fields and their bit positions in the
 * configuration packet. Values too wide for one 16-bit word keep their low bits together where
 * they can and place the rest in spare bits of other words, so a layout change must be made in
 * both directions at once. Packing masks each numeric field to its width, and unpacking
 * reassembles the pieces and restores signs. Status fields travel only from the unit to the host.
 * Nothing here locks, so the caller must hold cfgMutex.
 */
#include "block/ConfigBlock.h"

#include "RaftonCntrl.h"

#include <cstring>

namespace rafton {
namespace {

void put16(uint8_t* p, int at, uint32_t value)
{
    p[at] = static_cast<uint8_t>(value & 0xFF);
    p[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

uint32_t get16(const uint8_t* p, int at) { return static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8); }

uint32_t get32(const uint8_t* p, int at) { return get16(p, at) | (get16(p, at + 2) << 16); }

// The count must stay below 32, since a shift by the full width is undefined.
uint32_t bits(uint32_t value, int first, int count) { return (value >> first) & ((1u << count) - 1u); }

// Sign-extends a two's complement value of the given width.
int32_t signExtend(uint32_t value, int width)
{
    // Flipping the sign bit and subtracting it maps the upper half to negatives: at width 13,
    // 0x1FC0 becomes 0x0FC0, and minus 0x1000 that is -64.
    const uint32_t sign = 1u << (width - 1);
    value &= (1u << width) - 1u;
    return static_cast<int32_t>((value ^ sign) - sign);
}

} // namespace

void packConfigBlock(const RaftonCntrl& c, bool clearFifo, bool reset, uint8_t* p)
{
    // Bytes with no host setting, the status bytes among them, thus go out as zero rather than as
    // leftovers of the last read-back.
    std::memset(p, 0, CONFIG_PACKET_SIZE);
    p[0] = static_cast<uint8_t>((c.relays & 0x7F) | (c.soft_adc ? 0x80 : 0));
    p[1] = static_cast<uint8_t>((c.cnvst_pw & 0x1F) | (c.hvps_en ? 0x20 : 0) | (c.hvps_pos ? 0x40 : 0) |
                                (c.hvps_neg ? 0x80 : 0));
    p[2] = static_cast<uint8_t>(c.sync_lead_dtime & 0x3F);
    p[3] = static_cast<uint8_t>((c.sync_edge_r_f ? 0x01 : 0) | (c.sync_mode ? 0x02 : 0) | (c.up_down_scan ? 0x04 : 0) |
                                (c.gain ? 0x08 : 0) | (c.run_en.load() ? 0x10 : 0) | (c.read_csr_md ? 0x80 : 0));
    // The step count has 12 bits, so 4095 is the largest that survives; 4096 would go out as 0.
    // The top four bits carry bits 16-19 of setup_zs_delay.
    put16(p, 4, bits(c.iv_steps, 0, 12) | (bits(c.setup_zs_delay, 16, 4) << 12));

    // Both modes share one 20-bit sample field on the wire, so only the count of the active mode
    // is sent.
    const uint32_t samples = c.sync_mode ? c.sync_smpl_num : c.iv_samples;
    put16(p, 6, bits(samples, 0, 16));
    put16(p, 8, bits(samples, 16, 4) | (bits(c.hvps_ctl0, 0, 3) << 4) | (bits(c.hvps_ctl1, 0, 3) << 7) |
                    (bits(c.hvps_ctl2, 0, 3) << 10));
    put16(p, 10, bits(c.setup_zs_delay, 0, 16));
    put16(p, 12, bits(c.setup_fs_delay, 0, 16));
    put16(p, 14, bits(c.setup_ns_delay, 0, 16));
    put16(p, 16, c.setup_iv_delay | (bits(c.setup_ns_delay, 16, 4) << 8) | (bits(c.setup_fs_delay, 16, 4) << 12));
    p[18] = c.sync_smpl_div;
    p[19] = static_cast<uint8_t>(c.sync_smpl_mult & 0x1F);
    put16(p, 20, bits(c.sync_f_smpl_d, 0, 16));

    // The channel-c increment is a 17-bit two's complement value spread over words 22, 26 and 28.
    // For -1 the pieces are 0xFFF, 0xF and a sign bit of 1.
    const uint32_t vcInc = static_cast<uint32_t>(c.v_c_inc);
    put16(p, 22, bits(c.sync_f_smpl_d, 16, 4) | (bits(vcInc, 0, 12) << 4));
    put16(p, 24, c.v_c_def);
    put16(p, 26, bits(c.v_a_def, 0, 12) | (bits(vcInc, 12, 4) << 12));
    // The increment keeps 13 bits, a range of -4096 to 4095; the cast to unsigned preserves its
    // bit pattern, so -64 is sent as 0x1FC0.
    put16(p, 28, bits(static_cast<uint16_t>(c.v_a_inc), 0, 13) | (bits(vcInc, 16, 1) << 13));
    // v_c_start goes out in four nibbles, lowest first, in the top bits of words 30, 32, 36 and
    // 38: 0x1234 is sent as 4, 3, 2, 1.
    put16(p, 30, bits(c.v_a_start, 0, 12) | (bits(c.v_c_start, 0, 4) << 12));
    put16(p, 32, bits(c.v_b_def, 0, 12) | (bits(c.v_c_start, 4, 4) << 12));
    put16(p, 34, bits(static_cast<uint16_t>(c.v_b_inc), 0, 13));
    put16(p, 36, bits(c.v_b_start, 0, 12) | (bits(c.v_c_start, 8, 4) << 12));
    put16(p, 38, bits(c.iv_steps2, 0, 12) | (bits(c.v_c_start, 12, 4) << 12));
    put16(p, 40, bits(c.iv_samples2, 0, 16));
    put16(p, 42, bits(c.iv_samples2, 16, 4));
    put16(p, 44, bits(static_cast<uint16_t>(c.v_a_inc2), 0, 13));
    put16(p, 46, bits(static_cast<uint16_t>(c.v_b_inc2), 0, 13));
    // Reset and FIFO clear come from the arguments and are not stored in the host copy, so a later
    // write does not repeat them by itself.
    p[CONFIG_COMMAND_BYTE] = static_cast<uint8_t>((reset ? COMMAND_RESET : 0) | (clearFifo ? COMMAND_CLEAR_FIFO : 0));
    put16(p, 58, bits(c.sync_delay, 0, 16));
    p[60] = static_cast<uint8_t>(bits(c.sync_delay, 16, 8));
}

void unpackConfigBlock(const uint8_t* p, RaftonCntrl& c)
{
    c.relays = p[0] & 0x7F;
    c.soft_adc = (p[0] & 0x80) != 0;
    c.cnvst_pw = p[1] & 0x1F;
    c.hvps_en = (p[1] & 0x20) != 0;
    c.hvps_pos = (p[1] & 0x40) != 0;
    c.hvps_neg = (p[1] & 0x80) != 0;
    c.sync_lead_dtime = p[2];
    c.sync_edge_r_f = (p[3] & 0x01) != 0;
    c.sync_mode = (p[3] & 0x02) != 0;
    c.up_down_scan = (p[3] & 0x04) != 0;
    c.gain = (p[3] & 0x08) != 0;
    // The unit's run bit replaces the host's, so the next block write sends back the state read
    // here.
    c.run_en.store((p[3] & 0x10) != 0);
    c.read_csr_md = (p[3] & 0x80) != 0;

    const uint32_t w4 = get16(p, 4);
    c.iv_steps = static_cast<uint16_t>(bits(w4, 0, 12));
    const uint32_t w8 = get16(p, 8);
    const uint32_t samples = get16(p, 6) | (bits(w8, 0, 4) << 16);
    // sync_mode has to be unpacked before this point because it decides which count the shared
    // field belongs to; the other count keeps its host value.
    if (c.sync_mode)
        c.sync_smpl_num = samples;
    else
        c.iv_samples = samples;
    c.hvps_ctl0 = static_cast<uint8_t>(bits(w8, 4, 3));
    c.hvps_ctl1 = static_cast<uint8_t>(bits(w8, 7, 3));
    c.hvps_ctl2 = static_cast<uint8_t>(bits(w8, 10, 3));

    const uint32_t w16 = get16(p, 16);
    c.setup_zs_delay = get16(p, 10) | (bits(w4, 12, 4) << 16);
    c.setup_fs_delay = get16(p, 12) | (bits(w16, 12, 4) << 16);
    c.setup_ns_delay = get16(p, 14) | (bits(w16, 8, 4) << 16);
    c.setup_iv_delay = static_cast<uint8_t>(bits(w16, 0, 8));
    c.sync_smpl_div = p[18];
    c.sync_smpl_mult = p[19] & 0x1F;

    const uint32_t w22 = get16(p, 22);
    const uint32_t w26 = get16(p, 26);
    const uint32_t w28 = get16(p, 28);
    c.sync_f_smpl_d = get16(p, 20) | (bits(w22, 0, 4) << 16);
    const uint32_t vcInc = bits(w22, 4, 12) | (bits(w26, 12, 4) << 12);
    // Bit 13 of word 28 is the sign above the 16 collected bits: 0xFFC0 is -64 with it set and
    // 65472 without.
    c.v_c_inc = (w28 & 0x2000) ? static_cast<int32_t>(vcInc | 0xFFFF0000u) : static_cast<int32_t>(vcInc);
    c.v_c_def = static_cast<uint16_t>(get16(p, 24));
    c.v_a_def = static_cast<uint16_t>(bits(w26, 0, 12));
    // signExtend masks to 13 bits first, so the channel-c sign bit in the same word does no harm.
    c.v_a_inc = static_cast<int16_t>(signExtend(w28, 13));

    const uint32_t w30 = get16(p, 30), w32 = get16(p, 32), w36 = get16(p, 36), w38 = get16(p, 38);
    c.v_a_start = static_cast<uint16_t>(bits(w30, 0, 12));
    c.v_b_def = static_cast<uint16_t>(bits(w32, 0, 12));
    c.v_b_inc = static_cast<int16_t>(signExtend(get16(p, 34), 13));
    c.v_b_start = static_cast<uint16_t>(bits(w36, 0, 12));
    c.iv_steps2 = static_cast<uint16_t>(bits(w38, 0, 12));
    // Gathers the nibbles in the order they were packed, lowest from word 30 and highest from word
    // 38.
    c.v_c_start = static_cast<uint16_t>(bits(w30, 12, 4) | (bits(w32, 12, 4) << 4) | (bits(w36, 12, 4) << 8) |
                                        (bits(w38, 12, 4) << 12));
    c.iv_samples2 = bits(get32(p, 40), 0, 20);
    c.v_a_inc2 = static_cast<int16_t>(signExtend(get16(p, 44), 13));
    c.v_b_inc2 = static_cast<int16_t>(signExtend(get16(p, 46), 13));

    // From here to sync_frq8 the values are reported by the unit and never packed; the scan
    // estimate relies on them for period and lock state.
    c.fpgaFirmwareID = static_cast<uint16_t>(get16(p, 50));
    c.serialTrasceiverBusy = (p[52] & 0x01) != 0;
    c.sync_frq_high = (p[52] & 0x02) != 0;
    c.sync_frq_low = (p[52] & 0x04) != 0;
    c.sync_frq_locked = (p[52] & 0x08) != 0;
    c.sync_frq8 = get32(p, 54);
    c.sync_delay = get16(p, 58) | (bits(p[60], 0, 4) << 16);
}

} // namespace rafton
