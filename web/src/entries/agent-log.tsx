import { AgentLogWindow } from '../windows/agent-log/AgentLogWindow';
import { mount } from './mount';

mount(<AgentLogWindow />);
