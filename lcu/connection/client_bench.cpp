// Costs of the local API client against the loopback fake League client: a request over an open
// connection, a large body, a fresh client's first request (full TLS handshake, judged by the
// verifier), and the verifier's judgement alone.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "lcu/connection/client.hpp"
#include "testsupport/fake_league_client.hpp"
#include "testsupport/test_pki.hpp"

namespace {

using testsupport::FakeLeagueClient;
namespace reply = testsupport::reply;

lcu::LcuClient make_client(const FakeLeagueClient& fake) {
  lcu::LcuClientOptions options;
  options.root_pem = testsupport::TestPki::shared().root.cert_pem();
  auto client = lcu::build_lcu_client(
      lcu::LcuCredentials{fake.port(), fake.password(),
                          lcu::CredentialSource{lcu::CredentialSource::ProcessCommandLine{}}, std::nullopt},
      options);
  if (!client) std::abort();
  return *client;
}

void BM_GetOverOpenConnection(benchmark::State& state) {
  FakeLeagueClient fake;
  fake.set_reply("/lol-summoner/v1/current-summoner",
                 reply::Answer{200, R"({"gameName":"Bench","tagLine":"EUW","summonerLevel":30})"});
  const auto client = make_client(fake);
  for (auto _ : state) {
    auto summoner = client.get_json<lcu::Summoner>("/lol-summoner/v1/current-summoner");
    if (!summoner) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(summoner);
  }
}
BENCHMARK(BM_GetOverOpenConnection)->Unit(benchmark::kMicrosecond);

void BM_GetLargeBody(benchmark::State& state) {
  FakeLeagueClient fake;
  const std::string body(static_cast<std::size_t>(state.range(0)), 'x');
  fake.set_reply("/big", reply::Answer{200, body});
  const auto client = make_client(fake);
  for (auto _ : state) {
    auto response = client.get("/big");
    if (!response) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GetLargeBody)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

void BM_NewClientFirstRequest(benchmark::State& state) {
  FakeLeagueClient fake;
  fake.set_reply("/x", reply::Answer{200, "{}"});
  for (auto _ : state) {
    const auto client = make_client(fake);
    auto response = client.get("/x");
    if (!response) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_NewClientFirstRequest)->Unit(benchmark::kMillisecond);

void BM_JudgeCertificate(benchmark::State& state) {
  const auto& pki = testsupport::TestPki::shared();
  const auto root = pki.root.der();
  const auto leaf = pki.server().der();
  const auto now = testsupport::unix_now();
  for (auto _ : state) {
    auto judgement = lcu::judge_server_certificate(root, leaf, "127.0.0.1", now);
    benchmark::DoNotOptimize(judgement);
  }
}
BENCHMARK(BM_JudgeCertificate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
