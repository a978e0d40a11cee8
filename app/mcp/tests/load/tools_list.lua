-- wrk posts "tools/list" on every request and prints its counts for the load check and the benchmark. With
-- MIVO_WRK_REQUESTS set, each thread stops after that many replies.
wrk.method = "POST"
wrk.body = '{"jsonrpc":"2.0","id":1,"method":"tools/list"}'
wrk.headers["Content-Type"] = "application/json"

local limit = tonumber(os.getenv("MIVO_WRK_REQUESTS") or "0") or 0
if limit > 0 then
  local count = 0
  response = function(status, headers, body)
    count = count + 1
    if count >= limit then
      wrk.thread:stop()
    end
  end
end

done = function(summary, latency, requests)
  local errors = summary.errors
  io.write(string.format("requests %d\n", summary.requests))
  io.write(string.format("duration %d\n", summary.duration))
  io.write(string.format("errors %d %d %d %d %d\n", errors.connect, errors.read, errors.write, errors.status,
    errors.timeout))
  io.write(string.format("latency p50 %d p99 %d\n", latency:percentile(50), latency:percentile(99)))
end
