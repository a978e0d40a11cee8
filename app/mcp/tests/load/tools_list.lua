-- wrk posts "tools/list" on every request and prints its counts for the load check and the benchmark.
wrk.method = "POST"
wrk.body = '{"jsonrpc":"2.0","id":1,"method":"tools/list"}'
wrk.headers["Content-Type"] = "application/json"

done = function(summary, latency, requests)
  local errors = summary.errors
  io.write(string.format("requests %d\n", summary.requests))
  io.write(string.format("duration %d\n", summary.duration))
  io.write(string.format("errors %d %d %d %d %d\n", errors.connect, errors.read, errors.write, errors.status,
    errors.timeout))
  io.write(string.format("latency p50 %d p99 %d\n", latency:percentile(50), latency:percentile(99)))
end
