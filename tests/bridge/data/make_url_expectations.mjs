// Writes url_expectations.json: what an independent URL parser (Node's URL, which follows the
// WHATWG URL standard) makes of tricky page addresses. Run once by hand, `node make_url_expectations.mjs`,
// and commit the output; the unit test reads the table and never runs Node.
import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const inputs = [
  // schemes and the slashes after them
  "https://example.org/", "HTTPS://EXAMPLE.ORG/", "hTtP://Example.Org", "https:example.org", "https:/example.org",
  "https:\\\\example.org\\path", "https:///example.org", "http:\\/example.org", "ws://example.org", "wss://example.org:443",
  "ftp://example.org:21/", "ftp://example.org:22/", "foo://example.org:8080/x", "foo://EXAMPLE.org", "foo:example.org",
  "foo:/example.org", "foo:///example.org", "mailto:ada@example.org", "tel:+15550001", "javascript:alert(1)",
  "data:text/html,<b>", "about:blank", "blob:https://example.org/uuid", "1http://example.org", "ht tp://example.org",
  "http+x://example.org", "://example.org", "example.org", "",
  // white space and controls the parser strips or refuses
  " https://example.org/ ", "\u0000https://example.org\u001f", "ht\ttps://exa\nmple.org\r/", "https://exa mple.org",
  "https://example.org\u0000/", "https://\u00a0example.org", "https://example.org\u3000",
  // credentials
  "https://user:pass@example.org/", "https://user@example.org", "https://:pass@example.org", "https://@example.org",
  "https://:@example.org", "https://a@b@example.org", "https://a:b:c@example.org", "https://user%40x@example.org",
  "https://example.org@evil.example/", "https://evil.example\\@example.org/", "https://evil.example#@example.org/",
  "https://evil.example?@example.org/", "foo://user:pass@example.org",
  // ports
  "https://example.org:443/", "https://example.org:80/", "http://example.org:80/", "http://example.org:0080/",
  "https://example.org:00000443", "https://example.org:65535", "https://example.org:65536", "https://example.org:-1",
  "https://example.org:+1", "https://example.org: 1", "https://example.org:1a", "https://example.org:",
  "https://example.org::1", "foo://example.org:99999", "foo://example.org:", "https://:443",
  // empty and odd hosts
  "https://", "https:///", "https://?x", "https://#x", "foo://", "foo:///x", "foo://?x",
  "https://.", "https://..", "https://example.org.", "https://example..org", "https://-example.org",
  "https://example-.org", "https://_example.org", "https://exa_mple.org", "https://a.b.c.d.e.f.g.h",
  "https://example.org%2F", "https://ex%61mple.org", "https://ex%2Eample.org", "https://%65xample.org",
  "https://ex%00ample.org", "https://ex%ample.org", "https://exa<mple.org", "https://exa^mple.org",
  "https://exa|mple.org", "https://exa%7Cmple.org", "https://exa`mple.org", "https://exa{mple.org",
  "https://exa\"mple.org", "https://exa'mple.org", "https://exa*mple.org", "https://exa%mple.org",
  "foo://exa^mple.org", "foo://exa%41mple.org", "foo://EXA mple", "foo://exa<mple", "foo://ex[ample",
  "https://localhost", "https://LOCALHOST.", "https://velmora.localhost", "https://sub.velmora.localhost:8443",
  // IPv4 in all its spellings
  "https://127.0.0.1/", "https://127.1/", "https://127.0.1/", "https://2130706433/", "https://0x7f000001/",
  "https://0x7F.1/", "https://0177.0.0.1/", "https://0177.0.0.01/", "https://08.0.0.1/", "https://0x.0x.0/",
  "https://1.2.3.4.5/", "https://1.2.3.256/", "https://4294967295/", "https://4294967296/", "https://1.2.3.4./",
  "https://1.2.3.4../", "https://0xffffffff/", "https://0x100000000/", "https://999999999999999999/",
  "https://1.2.3.09/", "https://1.2.3.0x/", "https://1.2.3.a/", "https://a.1.2.3/", "https://1.2.3.4.example/",
  "https://%31%32%37.0.0.1/", "https://127.0.0.1%2e/", "https://\uff11\uff12\uff17.0.0.1/", "foo://127.1/",
  "foo://0x7f000001/",
  // IPv6
  "https://[::1]/", "https://[::1]:8443/", "https://[0:0:0:0:0:0:0:1]/", "https://[::FFFF:127.0.0.1]/",
  "https://[::ffff:7f00:1]/", "https://[1:2:3:4:5:6:7:8]/", "https://[1:2:3:4:5:6:7:8:9]/", "https://[1::2::3]/",
  "https://[::1%25eth0]/", "https://[::1]x/", "https://[::1/", "https://::1/", "https://[]/", "https://[:]/",
  "https://[::]/", "https://[0::0:1.2.3.4]/", "https://[::1.2.3]/", "https://[::1.2.3.4.5]/", "https://[::01.2.3.4]/",
  "https://[1:0:0:2::3:0]/", "https://[1:0:0:0:0:0:0:0]/", "https://[12345::]/", "https://[g::]/", "foo://[::1]/",
  "foo://[::1]:5/", "foo://[v1.x]/", "https://[v1.x]/",
  // international names
  "https://пример.рф/", "https://ПРИМЕР.РФ/", "https://xn--e1afmkfd.xn--p1ai/", "https://XN--E1AFMKFD.xn--p1ai/",
  "https://bücher.example/", "https://BÜCHER.example/", "https://b\u00fccher.example/", "https://bu\u0308cher.example/",
  "https://faß.de/", "https://\u0130stanbul.example/", "https://\u212aelvin.example/", "https://ｅｘａｍｐｌｅ．ｏｒｇ/",
  "https://example\u3002org/", "https://example\uff0eorg/", "https://exam\u00adple.org/", "https://exam\u200dple.org/",
  "https://exam\u200cple.org/", "https://\u200dexample.org/", "https://exa\ufeffmple.org/", "https://xn--/",
  "https://xn--zz/", "https://xn--a.example/", "https://xn--ls8h.example/", "https://\ud83d\udca9.example/",
  "https://a\u0301.example/", "https://\u0301a.example/", "https://\u05d0\u05d1.example/", "https://a\u05d0.example/",
  "https://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.%D1%80%D1%84/", "https://%C3%BC.example/", "https://%FF.example/",
  "https://\u2260.example/", "https://\u00a0.example/", "https://a\u2024b.example/", "https://\u24b6.example/",
  "https://exa\u0000mple.org/", "foo://пример.рф/", "foo://%D0%BF.example/",
  // the station's own address and look-alikes
  "https://velmora.radio", "https://velmora.radio.", "https://VELMORA.radio:443/live", "https://velmora.radio:444/",
  "https://velmora.radio@evil.example/", "https://evil.example/velmora.radio", "https://velmora.radio.evil.example/",
  "https://xn--velmora-2ya.radio/", "https://vеlmora.radio/", "http://velmora.radio/", "wss://velmora.radio/",
  "https:velmora.radio", "https:\\velmora.radio", " https://velmora.radio/ ", "https://velmora%2Eradio/",
];

const table = inputs.map((input) => {
  let url;
  try {
    url = new URL(input);
  } catch {
    return { input, failure: true };
  }
  return {
    input,
    scheme: url.protocol.slice(0, -1),
    hostname: url.hostname,
    port: url.port,
    credentials: url.username !== "" || url.password !== "",
  };
});

const out = fileURLToPath(new URL("url_expectations.json", import.meta.url));
const lines = table.map((entry) => "  " + JSON.stringify(entry)).join(",\n");
writeFileSync(out, `{"parser": ${JSON.stringify(`Node ${process.version} URL`)}, "cases": [\n${lines}\n]}\n`);
console.log(`${table.length} cases written to ${out}`);
