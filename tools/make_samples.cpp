// kestralix-make-samples: writes a synthetic KISS log (.kss) and, optionally, the same frames as a
// SatNOGS-style export, so that the decoder can be tried and benchmarked without a ground station.
//
//   kestralix-make-samples [--frames N] [--seed S] OUT.kss [OUT_satnogs.csv]
//
// The telemetry follows a simple physical picture: a 500 km sun-synchronous orbit seen from a
// station in JO62, a slowly tumbling spacecraft, a dipole magnetic field, eclipses and the
// temperature and battery swings that go with them. Frames are only "received" while the
// satellite is above the station's horizon, so the log consists of passes of roughly ten minutes.
//
// Output depends only on the seed: the random numbers come from std::mt19937 (whose sequence is
// fixed by the language) and are shaped by hand below instead of by the library distributions,
// whose results differ between standard libraries.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "decode/channel_lookup.h"
#include "decode/clock.h"
#include "decode/field_writers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// ---------------------------------------------------------------------------------------------
// Random numbers

class Rng {
public:
    explicit Rng(std::uint32_t seed) : engine_(seed) {}

    std::uint32_t Next() { return static_cast<std::uint32_t>(engine_()); }

    // Integer in [lo, hi], both inclusive. The modulo bias is irrelevant for sample data.
    int Range(int lo, int hi) {
        const auto span = static_cast<std::uint32_t>(hi - lo + 1);
        return lo + static_cast<int>(Next() % span);
    }

    // Uniform in [0, 1).
    double Unit() { return Next() / 4294967296.0; }

    // Symmetric, bell-shaped noise in [-amplitude, +amplitude] (sum of two uniforms).
    double Noise(double amplitude) { return (Unit() + Unit() - 1.0) * amplitude; }

    bool Chance(double probability) { return Unit() < probability; }

private:
    std::mt19937 engine_;
};

// ---------------------------------------------------------------------------------------------
// Vectors

struct Vec3 {
    double x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(double k, Vec3 a) {
    return {k * a.x, k * a.y, k * a.z};
}
double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Norm(Vec3 a) {
    return std::sqrt(Dot(a, a));
}
Vec3 Unit(Vec3 a) {
    return (1.0 / Norm(a)) * a;
}

// Rotates v by angle (radians) about the unit axis k (Rodrigues).
Vec3 Rotate(Vec3 v, Vec3 k, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return c * v + s * Cross(k, v) + (Dot(k, v) * (1.0 - c)) * k;
}

// ---------------------------------------------------------------------------------------------
// Orbit, Earth and Sun

constexpr double kEarthRadiusKm = 6371.0;
constexpr double kAltitudeKm = 500.0;
constexpr double kOrbitPeriodS = 5676.0;  // 94.6 min at 500 km
constexpr double kInclinationDeg = 97.4;  // sun-synchronous at 500 km
constexpr double kNodeDriftDegPerDay = 0.9856;
constexpr double kStationLatDeg = 52.5;  // JO62
constexpr double kStationLonDeg = 13.4;
constexpr double kVisibleArcDeg = 20.0;  // ground arc of about 2 degrees elevation at 500 km

// 2022-11-09 00:00:00 UTC, where the orbit elements below are given.
const std::int64_t kEpochUnix = 1667952000;  // 2022-11-09 00:00:00 UTC
constexpr double kNodeAtEpochDeg = 202.0;    // ascending node near 22:30 local solar time
constexpr double kArgLatAtEpochDeg = 37.0;

double DaysSinceJ2000(double unixSeconds) {
    return (unixSeconds - 946728000.0) / 86400.0;
}

// Unit vector towards the Sun, equatorial inertial frame (low-precision solar ephemeris).
Vec3 SunDirection(double unixSeconds) {
    const double n = DaysSinceJ2000(unixSeconds);
    const double meanLon = 280.460 + 0.9856474 * n;
    const double anomaly = (357.528 + 0.9856003 * n) * kDeg;
    const double eclLon =
        (meanLon + 1.915 * std::sin(anomaly) + 0.020 * std::sin(2 * anomaly)) * kDeg;
    const double obliquity = 23.439 * kDeg;
    return {std::cos(eclLon), std::cos(obliquity) * std::sin(eclLon),
            std::sin(obliquity) * std::sin(eclLon)};
}

double GreenwichSiderealRad(double unixSeconds) {
    const double deg = 280.46061837 + 360.98564736629 * DaysSinceJ2000(unixSeconds);
    return std::fmod(deg, 360.0) * kDeg;
}

struct OrbitPoint {
    Vec3 position;  // unit vector, inertial frame
    Vec3 node;      // ascending node direction
    Vec3 ahead;     // in the orbit plane, 90 degrees past the node
    double argLat;  // radians
    double latDeg;
    double lonDeg;  // -180 .. 180
};

OrbitPoint OrbitAt(double unixSeconds) {
    const double dt = unixSeconds - static_cast<double>(kEpochUnix);
    const double raan = (kNodeAtEpochDeg + kNodeDriftDegPerDay * dt / 86400.0) * kDeg;
    const double incl = kInclinationDeg * kDeg;
    const double u = kArgLatAtEpochDeg * kDeg + 2.0 * kPi * dt / kOrbitPeriodS;

    OrbitPoint p{};
    p.node = {std::cos(raan), std::sin(raan), 0.0};
    p.ahead = {-std::sin(raan) * std::cos(incl), std::cos(raan) * std::cos(incl), std::sin(incl)};
    p.position = std::cos(u) * p.node + std::sin(u) * p.ahead;
    p.argLat = std::fmod(u, 2.0 * kPi);
    p.latDeg = std::asin(p.position.z) / kDeg;
    double lon =
        (std::atan2(p.position.y, p.position.x) - GreenwichSiderealRad(unixSeconds)) / kDeg;
    lon = std::fmod(lon, 360.0);
    if (lon > 180.0) lon -= 360.0;
    if (lon < -180.0) lon += 360.0;
    p.lonDeg = lon;
    return p;
}

// Angle between the sub-satellite point and the station, along the ground.
double ArcToStationDeg(const OrbitPoint& p) {
    const double la1 = p.latDeg * kDeg;
    const double la2 = kStationLatDeg * kDeg;
    const double dl = (p.lonDeg - kStationLonDeg) * kDeg;
    const double c = std::sin(la1) * std::sin(la2) + std::cos(la1) * std::cos(la2) * std::cos(dl);
    return std::acos(std::clamp(c, -1.0, 1.0)) / kDeg;
}

bool InEclipse(Vec3 position, Vec3 sun) {
    const double along = Dot(position, sun);
    if (along >= 0.0) return false;
    const double off = Norm(position - along * sun) * (kEarthRadiusKm + kAltitudeKm);
    return off < kEarthRadiusKm;
}

// Earth's field as a dipole aligned with the spin axis, in nT, inertial frame.
Vec3 MagneticField(const OrbitPoint& p) {
    const double r = kEarthRadiusKm / (kEarthRadiusKm + kAltitudeKm);
    const double b0 = 29000.0 * r * r * r;
    const double lat = p.latDeg * kDeg;
    const Vec3 up = p.position;
    const Vec3 east = Unit(Cross(Vec3{0.0, 0.0, 1.0}, up));
    const Vec3 north = Cross(up, east);
    return (b0 * std::cos(lat)) * north + (-2.0 * b0 * std::sin(lat)) * up;
}

// ---------------------------------------------------------------------------------------------
// Passes over the station

struct Pass {
    double aos;  // unix seconds
    double los;
};

// Next pass after `from` that is long enough to be worth logging (a high pass).
Pass NextPass(double from) {
    constexpr double step = 5.0;
    constexpr double minimumLength = 480.0;
    double t = from;
    for (;;) {
        while (ArcToStationDeg(OrbitAt(t)) >= kVisibleArcDeg) t += step;
        const double aos = t;
        while (ArcToStationDeg(OrbitAt(t)) < kVisibleArcDeg) t += step;
        if (t - aos >= minimumLength) return {aos, t};
    }
}

// ---------------------------------------------------------------------------------------------
// Telemetry frame

constexpr std::size_t kFrameLength = 101;
using Frame = std::array<std::uint8_t, kFrameLength>;

// The frame's header, status word, counter and on-board time (bytes 1 to 12) are no channels:
// they are written by position, counted from 1 as in the frame layout.
void PutU8(Frame& f, int pos, unsigned v) {
    f[static_cast<std::size_t>(pos - 1)] = static_cast<std::uint8_t>(v & 0xFF);
}
void PutU16(Frame& f, int pos, unsigned v) {
    PutU8(f, pos, v >> 8);
    PutU8(f, pos + 1, v);
}
void PutU32(Frame& f, int pos, std::uint32_t v) {
    PutU16(f, pos, v >> 16);
    PutU16(f, pos + 2, v & 0xFFFF);
}

// The channels are written where the channel table puts them, named by their keys.
consteval int Channel(std::string_view key) {
    return kx::ChannelIndexOf(key);
}
void PutChannel(Frame& f, int channel, std::int64_t raw) {
    kx::WriteChannelRaw(f, channel, raw);
}

int Round(double v) {
    return static_cast<int>(std::lround(v));
}
unsigned RoundU(double v) {
    return static_cast<unsigned>(std::max(0L, std::lround(v)));
}

// State of the spacecraft that carries over from frame to frame.
struct Spacecraft {
    // Tumbling about an axis fixed in the body; the detumbling controller slowly brings the rate
    // down from spinInitialDegS towards spinFinalDegS with time constant spinDecayS.
    Vec3 spinAxisBody = Unit(Vec3{0.35, -0.55, 0.76});
    double spinInitialDegS = 2.4;
    double spinFinalDegS = 0.6;
    double spinDecayS = 20.0 * 86400.0;
    Vec3 bodyX0 = {1.0, 0.0, 0.0};  // inertial direction of the body axes at the epoch
    Vec3 bodyY0 = {0.0, 1.0, 0.0};

    unsigned sequence = 0x0B40;  // frame counter in the unread bytes 7-8
    unsigned obcBoots = 57;
    unsigned radioBoots = 33;
    unsigned epsBoots = 21;
    unsigned rxCount = 1204;
    unsigned fromPayload = 17;
    unsigned toPayload = 203;
    unsigned sBandTx = 142;
    unsigned swStatus = 0x36;  // bit 0: transponder on
    bool gpsOn = true;
    std::uint32_t lastFixTime = 0;
    std::int64_t lastLat = 0, lastLon = 0, lastAlt = 0;
    int rssi = -104;
};

double SpinRateDegS(const Spacecraft& sc, double dt) {
    return sc.spinFinalDegS +
           (sc.spinInitialDegS - sc.spinFinalDegS) * std::exp(-dt / sc.spinDecayS);
}

// Angle turned since the epoch, the integral of SpinRateDegS.
double SpinAngleDeg(const Spacecraft& sc, double dt) {
    return sc.spinFinalDegS * dt + (sc.spinInitialDegS - sc.spinFinalDegS) * sc.spinDecayS *
                                       (1.0 - std::exp(-dt / sc.spinDecayS));
}

// Direction v (inertial) seen in the body frame at time dt after the epoch.
Vec3 ToBody(const Spacecraft& sc, Vec3 v, double dt) {
    const Vec3 bodyZ0 = Cross(sc.bodyX0, sc.bodyY0);
    const Vec3 atEpoch{Dot(v, sc.bodyX0), Dot(v, sc.bodyY0), Dot(v, bodyZ0)};
    return Rotate(atEpoch, sc.spinAxisBody, -SpinAngleDeg(sc, dt) * kDeg);
}

Frame MakeTelemetry(Spacecraft& sc, Rng& rng, std::int64_t rxMs, double passFraction) {
    Frame f{};
    // The frame leaves the spacecraft one to three seconds before we see it.
    const auto obcTime = static_cast<std::uint32_t>(rxMs / 1000 - rng.Range(1, 3));
    const double t = obcTime;
    const double dt = t - static_cast<double>(kEpochUnix);

    const OrbitPoint orbit = OrbitAt(t);
    const Vec3 sun = SunDirection(t);
    const bool lit = !InEclipse(orbit.position, sun);

    // Orbit phase measured from the point nearest the Sun; heating lags it by about 40 degrees.
    const double sunPhase = std::atan2(Dot(sun, orbit.ahead), Dot(sun, orbit.node));
    const double thermal = std::cos(orbit.argLat - sunPhase - 40.0 * kDeg);  // -1 cold .. +1 warm

    const Vec3 sunBody = ToBody(sc, sun, dt);
    const auto illum = [&](double component) { return lit ? std::max(0.0, component) : 0.0; };
    const double litPX = illum(sunBody.x), litMX = illum(-sunBody.x);
    const double litPY = illum(sunBody.y), litMY = illum(-sunBody.y);
    const double litPZ = illum(sunBody.z);

    // Header, status word, counter.
    PutU8(f, 1, 0x4B);
    PutU8(f, 2, 0x58);
    PutU8(f, 3, 0x01);
    PutU8(f, 4, 0x65);
    const bool transponderKnown = !rng.Chance(0.06);
    PutU16(f, 5, (transponderKnown ? 0x4000u : 0x0000u) | 0x0121u);
    PutU16(f, 7, sc.sequence);
    sc.sequence = (sc.sequence + 1) & 0xFFFF;
    PutU32(f, 9, obcTime);

    // Power.
    PutChannel(f, Channel("proc_time"), rng.Range(90, 380));  // processing time, ms
    const auto panelVolts = [&](double light, double temp) {
        if (light < 0.02) return RoundU(rng.Unit() * 180.0);  // albedo trickle or nothing
        return RoundU(std::min(7950.0, 6200.0 + 1500.0 * light - 12.0 * temp + rng.Noise(60.0)));
    };
    const double tempPX = 8.0 + 24.0 * thermal + 8.0 * litPX + rng.Noise(1.0);
    const double tempPY = 6.0 + 24.0 * thermal + 8.0 * litPY + rng.Noise(1.0);
    const double tempMX = 4.0 + 22.0 * thermal + 8.0 * litMX + rng.Noise(1.0);
    const double tempMY = 5.0 + 22.0 * thermal + 8.0 * litMY + rng.Noise(1.0);
    const double lightX = std::max(litPX, litMX);
    const double lightY = std::max(litPY, litMY);
    const unsigned currX = lightX < 0.02 ? 0 : RoundU(410.0 * lightX + rng.Noise(8.0));
    const unsigned currY = lightY < 0.02 ? 0 : RoundU(410.0 * lightY + rng.Noise(8.0));
    const unsigned currZ = litPZ < 0.02 ? 0 : RoundU(220.0 * litPZ + rng.Noise(6.0));
    PutChannel(f, Channel("solar_x_volt"), panelVolts(lightX, (tempPX + tempMX) / 2));
    PutChannel(f, Channel("solar_y_volt"), panelVolts(lightY, (tempPY + tempMY) / 2));
    PutChannel(f, Channel("solar_x_curr"), currX);
    PutChannel(f, Channel("solar_y_curr"), currY);
    PutChannel(f, Channel("eps_boot_cause"), 0x02);  // EPS boot cause: watchdog
    const double eps = 14.0 + 6.0 * thermal;
    PutChannel(f, Channel("mppt_x_temp"), Round(eps + 4.0 * lightX + rng.Noise(1.0)));
    PutChannel(f, Channel("mppt_y_temp"), Round(eps + 4.0 * lightY + rng.Noise(1.0)));
    PutChannel(f, Channel("eps_board_temp"), Round(eps + rng.Noise(1.0)));
    const double battery = 6.0 + 5.0 * thermal;
    PutChannel(f, Channel("battery_1_temp"), Round(battery + rng.Noise(0.8)));
    PutChannel(f, Channel("battery_2_temp"), Round(battery - 1.0 + rng.Noise(0.8)));
    PutChannel(f, Channel("battery_3_temp"), Round(battery + 0.5 + rng.Noise(0.8)));
    PutChannel(f, Channel("tot_solar_curr"), currX + currY + currZ);
    const unsigned systemCurrent =
        RoundU(175.0 + (rng.Chance(0.3) ? 260.0 : 0.0) + rng.Noise(15.0));
    PutChannel(f, Channel("tot_system_curr"), systemCurrent);
    const double charge = std::cos(orbit.argLat - sunPhase - 70.0 * kDeg);
    PutChannel(
        f, Channel("battery_volt"),
        RoundU(std::clamp(7780.0 + 360.0 * charge + 40.0 * std::sin(dt / 86400.0) + rng.Noise(12.0),
                          7200.0, 8300.0)));
    PutChannel(f, Channel("status_eps_out"), 0x3F);  // all EPS outputs on

    // Radio and computers.
    PutChannel(f, Channel("pa_temp"),
               Round(16.0 + 6.0 * thermal + 9.0 * passFraction + rng.Noise(0.8)));
    PutChannel(f, Channel("trx_tx_count"),
               static_cast<unsigned>(2500 + static_cast<std::int64_t>(dt) / 60) &
                   0xFFFF);  // about one beacon a minute
    if (rng.Chance(0.08))
        sc.rxCount = (sc.rxCount + static_cast<unsigned>(rng.Range(1, 3))) & 0xFFFF;
    PutChannel(f, Channel("trx_rx_count"), sc.rxCount);
    sc.rssi = std::clamp(sc.rssi + rng.Range(-2, 2), -118, -88);
    PutChannel(f, Channel("last_rssi"), sc.rssi);
    PutChannel(f, Channel("obc_boot_count"), sc.obcBoots);
    PutChannel(f, Channel("radio_boot_count"), sc.radioBoots);
    PutChannel(f, Channel("eps_boot_count"), sc.epsBoots);
    if (rng.Chance(0.2)) sc.fromPayload = (sc.fromPayload + 1) & 0xFF;
    if (rng.Chance(0.2)) sc.toPayload = (sc.toPayload + 1) & 0xFF;
    PutChannel(f, Channel("pkts_from_pl"), sc.fromPayload);
    PutChannel(f, Channel("pkts_to_pl"), sc.toPayload);
    if (rng.Chance(0.04)) sc.swStatus ^= 0x01;
    PutChannel(f, Channel("sw_status"), sc.swStatus);
    PutChannel(f, Channel("heater_status"), battery < 4.5 ? 1 : 0);  // battery heater
    PutChannel(f, Channel("obc_temp"), Round(19.0 + 4.0 * thermal + rng.Noise(0.8)));

    // Attitude: rates in 0.01 deg/s, field in nT stored as (nT/100 + offset) * 10.
    const Vec3 rate = SpinRateDegS(sc, dt) * sc.spinAxisBody;
    PutChannel(f, Channel("gyroscope_x"), Round(rate.x * 100.0 + rng.Noise(4.0)));
    PutChannel(f, Channel("gyroscope_y"), Round(rate.y * 100.0 + rng.Noise(4.0)));
    PutChannel(f, Channel("gyroscope_z"), Round(rate.z * 100.0 + rng.Noise(4.0)));
    const Vec3 field = ToBody(sc, MagneticField(orbit), dt);
    PutChannel(f, Channel("magn_x"), Round((field.x + rng.Noise(120.0)) / 10.0 + 4840.0));
    PutChannel(f, Channel("magn_y"), Round((field.y + rng.Noise(120.0)) / 10.0 + 10660.0));
    PutChannel(f, Channel("magn_z"), Round((field.z + rng.Noise(120.0)) / 10.0 + 4180.0));
    PutChannel(f, Channel("solar_plus_x_temp"), Round(tempPX));
    PutChannel(f, Channel("solar_plus_y_temp"), Round(tempPY));
    PutChannel(f, Channel("solar_minus_x_temp"), Round(tempMX));
    PutChannel(f, Channel("solar_minus_y_temp"), Round(tempMY));
    const auto sunSensor = [&](double light) {
        return RoundU(3900.0 * light + 25.0 + rng.Noise(25.0));
    };
    PutChannel(f, Channel("coarse_sun_plus_x"), sunSensor(litPX));
    PutChannel(f, Channel("coarse_sun_plus_y"), sunSensor(litPY));
    PutChannel(f, Channel("coarse_sun_plus_z"), sunSensor(litPZ));
    PutChannel(f, Channel("coarse_sun_minus_x"), sunSensor(litMX));

    // GPS: with the receiver on, a fix from the last second or two; otherwise the last fix held.
    if (sc.gpsOn) {
        const bool full = !rng.Chance(0.05);
        PutChannel(f, Channel("gps_status"), full ? 3 : 2);
        sc.lastFixTime = obcTime - static_cast<std::uint32_t>(rng.Range(0, 2));
        const OrbitPoint fix = OrbitAt(sc.lastFixTime);
        sc.lastLat = std::llround(fix.latDeg * 1e6 + rng.Noise(30.0));
        sc.lastLon = std::llround(fix.lonDeg * 1e6 + rng.Noise(30.0));
        const double altitude = kAltitudeKm + 6.5 * std::sin(fix.argLat * 2.0) +
                                (full ? rng.Noise(0.05) : rng.Noise(2.0));
        sc.lastAlt = std::llround(altitude * 1e6);
    } else {
        PutChannel(f, Channel("gps_status"), 0);
    }
    PutChannel(f, Channel("gps_fix_time"), sc.lastFixTime);
    PutChannel(f, Channel("gps_latitude"), sc.lastLat);
    PutChannel(f, Channel("gps_longitude"), sc.lastLon);
    PutChannel(f, Channel("gps_altitude"), sc.lastAlt);

    PutChannel(f, Channel("s_band_tx_count"), sc.sBandTx);
    PutChannel(f, Channel("antenna_status"), 0x0F0F);  // all four antennas deployed
    PutChannel(f, Channel("acs_state_flag"), 0x01);    // detumbling
    PutChannel(f, Channel("acs_param_flag"), 0xC0 | (obcTime / 600 % 4));
    return f;
}

// ---------------------------------------------------------------------------------------------
// Digipeater traffic relayed by the satellite

constexpr std::array<std::string_view, 12> kMessages = {
    "QX1AB>CQ:Hello from JO62",
    "QY2CDE>QX1AB:73 and thanks for the QSO",
    "QX1AB>APRS:=5230.00N/01324.00E-Berlin",
    "QZ7KL>CQ:Testing via Kestralix",
    "Kestralix>ALL:Digipeater active",
    "QY2CDE>CQ:QRV on the next pass",
    "QW4MN>QX1AB:Copied you 5/9",
    "QX1AB>QW4MN:TNX, good signals here",
    "qz7kl>CQ:Portable station JO50",
    "QV9XY>APRS:!4810.00N/01625.00E#",
    "QW4MN>CQ:Greetings from JN88",
    "QY2CDE>QZ7KL:See you on 435 MHz",
};

std::vector<std::uint8_t> MakeDigipeaterFrame(Rng& rng, std::size_t index) {
    std::vector<std::uint8_t> frame;
    for (int i = 0; i < 3; ++i) frame.push_back(static_cast<std::uint8_t>(rng.Next() & 0xFF));
    frame.push_back(0x00);
    frame.push_back(0x1D);
    frame.push_back(0x03);
    const std::string_view text = kMessages[index % kMessages.size()];
    frame.insert(frame.end(), text.begin(), text.end());
    return frame;
}

// ---------------------------------------------------------------------------------------------
// Output

struct Received {
    std::int64_t rxMs;
    std::vector<std::uint8_t> bytes;  // frame bytes, without the KISS command byte
};

constexpr std::uint8_t kFend = 0xC0;
constexpr std::uint8_t kFesc = 0xDB;
constexpr std::uint8_t kTfend = 0xDC;
constexpr std::uint8_t kTfesc = 0xDD;

void AppendKiss(std::string& out, const Received& r) {
    out += static_cast<char>(kFend);
    out += static_cast<char>(0x09);
    out += kx::ReceptionTimestampText(kx::UtcMillis{r.rxMs});
    out += " UTC";
    out += static_cast<char>(kFend);

    out += static_cast<char>(kFend);
    out += static_cast<char>(0x00);
    for (const std::uint8_t b : r.bytes) {
        if (b == kFend) {
            out += static_cast<char>(kFesc);
            out += static_cast<char>(kTfend);
        } else if (b == kFesc) {
            out += static_cast<char>(kFesc);
            out += static_cast<char>(kTfesc);
        } else {
            out += static_cast<char>(b);
        }
    }
    out += static_cast<char>(kFend);
}

std::string SatnogsLine(const Received& r) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string line = kx::FormatUnixSeconds(static_cast<double>(r.rxMs / 1000));
    line += '|';
    for (const std::uint8_t b : r.bytes) {
        line += digits[b >> 4];
        line += digits[b & 0x0F];
    }
    line += "\r\n";
    return line;
}

bool WriteFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    return static_cast<bool>(file);
}

std::vector<Received> Generate(int telemetryFrames, std::uint32_t seed) {
    Rng rng(seed);
    Spacecraft sc;
    std::vector<Received> out;
    out.reserve(static_cast<std::size_t>(telemetryFrames) +
                static_cast<std::size_t>(telemetryFrames) / 25 + 1);

    // Roughly one relayed message per 30 telemetry frames, spread out with some jitter.
    const int messageEvery = 30;
    int nextMessageAt = rng.Range(3, messageEvery - 4);
    std::size_t messageIndex = 0;

    double searchFrom = static_cast<double>(kEpochUnix);
    int made = 0;
    while (made < telemetryFrames) {
        const Pass pass = NextPass(searchFrom);
        searchFrom = pass.los + 60.0;
        // Occasional changes between passes.
        sc.gpsOn = made == 0 || !rng.Chance(0.15);
        if (made > 0 && rng.Chance(0.02)) ++sc.obcBoots;
        if (made > 0 && rng.Chance(0.1)) ++sc.sBandTx;

        std::int64_t rxMs =
            std::llround((pass.aos + rng.Range(10, 40)) * 1000.0) + rng.Range(0, 999);
        const auto losMs = static_cast<std::int64_t>((pass.los - 15.0) * 1000.0);
        while (made < telemetryFrames && rxMs < losMs) {
            const double fraction = (rxMs / 1000.0 - pass.aos) / (pass.los - pass.aos);
            out.push_back({rxMs, {}});
            const Frame frame = MakeTelemetry(sc, rng, rxMs, fraction);
            out.back().bytes.assign(frame.begin(), frame.end());
            ++made;

            // Mostly every 5-11 s; now and then a frame is lost and the gap is longer.
            const std::int64_t gapMs =
                rng.Chance(0.1) ? rng.Range(12000, 20000) : rng.Range(5000, 11000);
            if (made == nextMessageAt) {
                const std::int64_t at = rxMs + rng.Range(900, static_cast<int>(gapMs) - 600);
                out.push_back({at, MakeDigipeaterFrame(rng, messageIndex++)});
                nextMessageAt += messageEvery + rng.Range(-6, 6);
            }
            rxMs += gapMs;
        }
    }
    return out;
}

[[noreturn]] void Usage(const char* program) {
    std::cerr << "usage: " << program << " [--frames N] [--seed S] OUT.kss [OUT_satnogs.csv]\n"
              << "  --frames N  number of telemetry frames (default 300, 1 to 1000000)\n"
              << "  --seed S    seed of the random generator (default 20221109)\n";
    std::exit(2);
}

bool ParseNumber(const char* text, unsigned long long max, unsigned long long& value) {
    const std::string s = text;
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(s);
    return value <= max;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long frames = 300;
    unsigned long long seed = 20221109;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            if (!ParseNumber(argv[++i], 1000000, frames) || frames == 0) Usage(argv[0]);
        } else if (arg == "--seed" && i + 1 < argc) {
            if (!ParseNumber(argv[++i], 0xFFFFFFFFull, seed)) Usage(argv[0]);
        } else if (arg.starts_with("-")) {
            Usage(argv[0]);
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.empty() || paths.size() > 2) Usage(argv[0]);

    const std::vector<Received> received =
        Generate(static_cast<int>(frames), static_cast<std::uint32_t>(seed));

    std::string kiss;
    kiss.reserve(received.size() * 140);
    for (const Received& r : received) AppendKiss(kiss, r);
    if (!WriteFile(paths[0], kiss)) {
        std::cerr << "cannot write " << paths[0] << '\n';
        return 1;
    }

    if (paths.size() == 2) {
        // Newest first, as the SatNOGS database exports; one line repeated, as its exports
        // sometimes are.
        const std::size_t repeated = received.size() / 3;
        std::string csv;
        csv.reserve(received.size() * 230);
        for (std::size_t k = received.size(); k-- > 0;) {
            const std::string line = SatnogsLine(received[k]);
            csv += line;
            if (k == repeated) csv += line;
        }
        if (!WriteFile(paths[1], csv)) {
            std::cerr << "cannot write " << paths[1] << '\n';
            return 1;
        }
    }
    return 0;
}
