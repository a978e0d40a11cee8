// The MCP transport under wrk posting "tools/list" on 127.0.0.1, 10 s a run: requests per second, p50 and p99 at
// 1, 8 and 16 connections, each with its ratio to a bare QTcpServer in the same host program that reads the same
// request and writes the same reply bytes; p99 at 8 connections beside 20 idle ones; resident memory after 10,000
// and 100,000 requests. MIVO_BENCH_SMOKE=1 makes one short run without ratios. Exits 77 without wrk.
// Usage: node bench.mjs --host <MivoMcpHost> --script <tools_list.lua>
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import net from 'node:net';
import { parseArgs } from 'node:util';

const { values: options } = parseArgs({ options: { host: { type: 'string' }, script: { type: 'string' } } });
const smoke = process.env.MIVO_BENCH_SMOKE === '1';

if (spawnSync('wrk', ['--version']).error) {
  console.log('mcp_transport: wrk is not installed (tools/setup.sh); skipped');
  process.exit(77);
}

// Starts the host program and resolves with it and its port once it listens.
function startHost(baseline) {
  return new Promise((resolve, reject) => {
    const host = spawn(options.host, baseline ? ['--baseline'] : [], { stdio: ['pipe', 'pipe', 'ignore'] });
    let output = '';
    host.stdout.on('data', (chunk) => {
      output += chunk;
      const match = /port (\d+)/.exec(output);
      if (match) resolve({ host, port: Number(match[1]) });
    });
    host.on('exit', (code) => reject(new Error(`the host program ended with ${code}`)));
  });
}

function stopHost({ host }) {
  host.removeAllListeners('exit');
  host.stdin.end();
}

function wrk(port, connections, seconds) {
  const threads = Math.min(2, connections);
  const run = spawnSync(
    'wrk',
    [`-t${threads}`, `-c${connections}`, `-d${seconds}s`, '-s', options.script, `http://127.0.0.1:${port}/mcp`],
    { encoding: 'utf8' },
  );
  const number = (pattern) => Number(pattern.exec(run.stdout)?.[1] ?? NaN);
  const requests = number(/requests (\d+)/);
  const durationUs = number(/duration (\d+)/);
  const errors = /errors ([\d ]+)/.exec(run.stdout)?.[1].trim();
  if (run.status !== 0 || errors !== '0 0 0 0 0') throw new Error(`wrk failed: ${run.stdout}${run.stderr}`);
  return {
    requests,
    perSecond: requests / (durationUs / 1e6),
    p50Ms: number(/p50 (\d+)/) / 1000,
    p99Ms: number(/p99 (\d+)/) / 1000,
  };
}

function residentKiB(pid) {
  return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
}

function line(label, result, baseline) {
  const ratio = baseline ? `  ${(result.perSecond / baseline.perSecond).toFixed(2)}x baseline` : '';
  console.log(`${label}: ${result.perSecond.toFixed(0)} req/s  p50 ${result.p50Ms.toFixed(3)} ms  p99 ` +
    `${result.p99Ms.toFixed(3)} ms${ratio}`);
}

const server = await startHost(false);
try {
  if (smoke) {
    line('mcp_transport smoke, 4 connections', wrk(server.port, 4, 1));
    process.exit(0);
  }
  const bare = await startHost(true);
  const results = {};
  try {
    for (const connections of [1, 8, 16]) {
      const baseline = wrk(bare.port, connections, 10);
      results[connections] = wrk(server.port, connections, 10);
      line(`${connections} connections`, results[connections], baseline);
      line(`${connections} connections, baseline`, baseline);
    }
  } finally {
    stopHost(bare);
  }

  // 20 connections that send nothing; the server answers them at its request deadline, after the run.
  const idle = await Promise.all(Array.from({ length: 20 }, () => new Promise((resolve) => {
    const socket = net.connect(server.port, '127.0.0.1', () => resolve(socket));
    socket.on('error', () => {});
  })));
  const withIdle = wrk(server.port, 8, 10);
  idle.forEach((socket) => socket.destroy());
  line('8 connections beside 20 idle ones', withIdle);
  console.log(`p99 beside idle connections: ${(withIdle.p99Ms / results[8].p99Ms).toFixed(2)}x (target <= 2x)`);

  // Resident memory once 10,000 and once 100,000 requests in all have been served, in runs of two seconds.
  const fresh = await startHost(false);
  try {
    let served = 0;
    const serveUntil = (count) => {
      while (served < count) served += wrk(fresh.port, 8, 2).requests;
      return residentKiB(fresh.host.pid);
    };
    const after10k = serveUntil(10000);
    const after100k = serveUntil(100000);
    console.log(`resident memory: ${after10k} KiB after 10,000 requests, ${after100k} KiB after 100,000 ` +
      `(${((after100k - after10k) / 1024).toFixed(2)} MiB more; target <= 5 MiB)`);
  } finally {
    stopHost(fresh);
  }
  const at16 = results[16];
  console.log(`targets at 16 connections: p50 ${at16.p50Ms <= 1 ? 'met' : 'missed'} (<= 1 ms), p99 ` +
    `${at16.p99Ms <= 10 ? 'met' : 'missed'} (<= 10 ms)`);
} finally {
  stopHost(server);
}
